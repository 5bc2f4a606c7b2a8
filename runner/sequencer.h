#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class Launcher;
class Timer;
struct TaskFileBytes;

// One run of a task: its items, read from the task file, launched one after another on a
// single repeating timer, each after its own delay.
class TaskRun
{
public:
    TaskRun(Timer &timer, Launcher &launcher);

    // Sizes the arrays, reads the file into them and gives the timer the first delay. Does not
    // switch the timer on: the caller does that last. Throws the reader's errors.
    void StartRun(const QByteArray &path, int size);
    // The same on the bytes of a task file that was read already.
    void StartRun(const TaskFileBytes &file, int size);

    // The handler of every tick: launches the next item and sets the delay of the one after it.
    // After the last item the timer goes off and onComplete is called.
    void StepRun();

    // Releases the items and switches the timer off.
    void StopRun();

    // Releases the items alone; the window's close does this once its timers are off.
    void releaseItems();

    // Called once a run has launched its last item.
    std::function<void()> onComplete;

    QList<qint32> ItemDelays; // delay of each item, in seconds
    QList<QByteArray> ItemTargets; // target of each item, as read
    qint32 ItemCount = 0; // number of items read for this run
    qint32 ItemPos = 0; // number, counted from 1, of the next item to launch

private:
    void sizeItems(int size);
    void readItems(const TaskFileBytes &file);

    Timer &m_timer;
    Launcher &m_launcher;
    bool m_stepping = false;
};

// The wait before an item in milliseconds: its delay in seconds, a delay of 0 or less waiting
// zeroMs instead.
qint64 delayToMs(qint32 seconds, qint64 zeroMs);
