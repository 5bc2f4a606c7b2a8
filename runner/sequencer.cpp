#include "runner/sequencer.h"

#include "platform/timer.h"
#include "runner/launcher.h"
#include "storage/taskfile.h"

namespace {

// The first item of a run with no wait of its own goes 10 ms after the start, a later one 1 s
// after the item before it.
constexpr qint64 firstZeroDelayMs = 10;
constexpr qint64 laterZeroDelayMs = 1000;

} // namespace

qint64 delayToMs(qint32 seconds, qint64 zeroMs)
{
    // A negative delay would otherwise be a wait of weeks once taken as an unsigned count.
    return seconds > 0 ? qint64(seconds) * 1000 : zeroMs;
}

TaskRun::TaskRun(Timer &timer, Launcher &launcher)
    : m_timer(timer)
    , m_launcher(launcher)
{ }

void TaskRun::StartRun(const QByteArray &path, int size)
{
    sizeItems(size);
    readItems(readTaskFile(path));
}

void TaskRun::StartRun(const TaskFileBytes &file, int size)
{
    sizeItems(size);
    readItems(file);
}

void TaskRun::sizeItems(int size)
{
    // Sized by growing an empty list: unlike the sized constructors, growing checks that the
    // memory came, and a damaged file that asks for too much fails as "Out of memory".
    releaseItems();
    ItemDelays.resize(size);
    ItemTargets.resize(size);
    ItemPos = 1;
}

void TaskRun::readItems(const TaskFileBytes &file)
{
    ItemCount = readTaskItems(file, ItemDelays, ItemTargets);
    // A run without items completes on its first tick, as after a last item.
    const qint32 first = ItemCount > 0 ? ItemDelays[0] : 0;
    m_timer.setInterval(delayToMs(first, firstZeroDelayMs));
}

void TaskRun::StepRun()
{
    // A launch may keep us busy; a tick that arrives meanwhile must not start a second step.
    if (m_stepping)
        return;
    m_stepping = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset { m_stepping };

    if (ItemPos >= 1 && ItemPos <= ItemCount) {
        const QByteArray &target = ItemTargets[ItemPos - 1];
        if (!target.isEmpty())
            m_launcher.launch(target);
        if (ItemPos < ItemCount) {
            const qint32 next = ItemDelays[ItemPos];
            if (next <= 0) {
                // Taking the timer through a period of 0 restarts the wait from this moment
                // even when it already runs at 1 s.
                m_timer.setInterval(0);
                m_timer.setInterval(laterZeroDelayMs);
            } else {
                m_timer.setInterval(delayToMs(next, laterZeroDelayMs));
            }
        }
    }
    ++ItemPos;
    if (ItemPos > ItemCount) {
        m_timer.setEnabled(false);
        if (onComplete)
            onComplete();
    }
}

void TaskRun::StopRun()
{
    releaseItems();
    m_timer.setEnabled(false);
}

void TaskRun::releaseItems()
{
    ItemDelays = {};
    ItemTargets = {};
}
