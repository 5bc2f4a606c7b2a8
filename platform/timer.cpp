#include "platform/timer.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <limits>

namespace {

constexpr qint64 nsPerMs = 1000 * 1000;
// A QTimer holds an int of milliseconds; longer waits are re-armed in steps of at most a day.
constexpr qint64 longestStepMs = 24LL * 60 * 60 * 1000;

qint64 nowNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    if (b > 0 && a > std::numeric_limits<qint64>::max() - b)
        return std::numeric_limits<qint64>::max();
    return a + b;
}

qint64 msToNs(qint64 ms)
{
    return ms > std::numeric_limits<qint64>::max() / nsPerMs ? std::numeric_limits<qint64>::max()
                                                              : ms * nsPerMs;
}

} // namespace

SystemTimer::SystemTimer(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SystemTimer::fire);
}

void SystemTimer::setInterval(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (!m_enabled)
        return;
    if (ms == 0)
        m_timer.stop();
    else
        arm(saturatingAdd(nowNs(), msToNs(ms)));
}

void SystemTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled && m_interval > 0)
        arm(saturatingAdd(nowNs(), msToNs(m_interval)));
    else
        m_timer.stop();
}

void SystemTimer::arm(qint64 deadlineNs)
{
    m_deadlineNs = deadlineNs;
    const qint64 remainingNs = std::max<qint64>(deadlineNs - nowNs(), 0);
    // Round up so that the tick never comes before its deadline.
    const qint64 ms = std::min((remainingNs + nsPerMs - 1) / nsPerMs, longestStepMs);
    m_timer.start(static_cast<int>(ms));
}

void SystemTimer::fire()
{
    if (!m_enabled || m_interval == 0)
        return;
    const qint64 now = nowNs();
    if (m_deadlineNs - now >= nsPerMs) {
        // One step of a long wait has passed; the deadline is still ahead.
        arm(m_deadlineNs);
        return;
    }
    // The next tick is timed from this one's deadline, not from when its handler returns; a
    // tick that came too late to keep that pace is followed by the next one at once.
    arm(std::max(saturatingAdd(m_deadlineNs, msToNs(m_interval)), now));
    if (onTimer)
        onTimer();
}
