// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class TaskRun;
class Timer;
class QTimer;

// The countdown of a run, as one line of text: the waiting item, its number, the seconds until
// it starts and its target, brought up to date from the run's signals and as each second ends.
// While no run is on, it counts down an automatic start, where there is one. Each view of the run
// (the editor's status bar, a tray icon) shows textChanged().
class RunCountdown : public QObject
{
    Q_OBJECT
public:
    // runTimer: the run's timer, whose clock the run's moments are on.
    RunCountdown(const TaskRun &run, const Timer &runTimer, QObject *parent = nullptr);

    // An automatic start to count down while it is armed: its timer, and the name of the task it
    // will start (nothing: no task, nothing to count).
    void setAutomaticStart(const Timer *timer, std::function<std::optional<QString>()> task);

    QString text() const { return m_text; }
    // Brings the text up to date. The run's signals and the tick call it; so does whoever
    // stopped the run or changed the automatic start, which the run tells no one.
    void update();

signals:
    void textChanged(const QString &text);

private:
    QString currentText(qint64 *untilNextSecondMs) const;

    const TaskRun &m_run;
    const Timer &m_runTimer;
    const Timer *m_automaticStart = nullptr;
    std::function<std::optional<QString>()> m_automaticTask;
    // Wakes the countdown when its shown second is over; off while there is nothing to count.
    QTimer *m_tick;
    QString m_text;
};
