// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/runcountdown.h"

#include "platform/timer.h"
#include "runner/taskrun.h"
#include "storage/textcodec.h"

#include <QTimer>

#include <algorithm>

RunCountdown::RunCountdown(const TaskRun &run, const Timer &runTimer, QObject *parent)
    : QObject(parent)
    , m_run(run)
    , m_runTimer(runTimer)
    , m_tick(new QTimer(this))
{
    m_tick->setObjectName(QStringLiteral("countdownTick"));
    // It is single-shot, and each update restarts it for the rest of the shown second. The precise
    // type keeps the change near the second's end.
    m_tick->setSingleShot(true);
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &RunCountdown::update);
    // The run's signals call update at once, so the text follows a new item or the finish without
    // waiting for the tick.
    connect(&run, &TaskRun::nextItemDue, this, &RunCountdown::update);
    connect(&run, &TaskRun::finished, this, &RunCountdown::update);
}

void RunCountdown::setAutomaticStart(
    const Timer *timer, std::function<std::optional<QString>()> task)
{
    m_automaticStart = timer;
    m_automaticTask = std::move(task);
    update();
}

void RunCountdown::update()
{
    qint64 untilNextSecondMs = 0;
    const QString text = currentText(&untilNextSecondMs);
    if (text.isEmpty())
        m_tick->stop();
    else
        m_tick->start(int(untilNextSecondMs));
    // textChanged is sent only when the text really differs.
    if (text != m_text) {
        m_text = text;
        emit textChanged(m_text);
    }
}

QString RunCountdown::currentText(qint64 *untilNextSecondMs) const
{
    // Whole seconds, rounded up: the moment the shown number goes down is the end of a second.
    const auto seconds = [untilNextSecondMs](qint64 dueMs, qint64 nowMs) {
        const qint64 left = std::max<qint64>(dueMs - nowMs, 0);
        const qint64 rest = left % 1000;
        *untilNextSecondMs = rest > 0 ? rest : 1000;
        return (left + 999) / 1000;
    };
    // A waiting run item takes precedence over the automatic start.
    if (const int item = m_run.nextItem(); item > 0) {
        return tr("%1/%2 · %3 秒后 · %4")
            .arg(item)
            .arg(m_run.itemCount())
            .arg(seconds(m_run.nextItemDueMs(), m_runTimer.nowMs()))
            .arg(decodeTaskText(m_run.itemTarget(item)));
    }
    const Timer *start = m_automaticStart;
    // The automatic start is counted only while its timer is enabled with a positive interval and
    // the task callback names a task.
    if (start && start->isEnabled() && start->interval() > 0 && m_automaticTask) {
        if (const std::optional<QString> task = m_automaticTask())
            return tr("%1 秒后自动运行 %2").arg(seconds(start->dueMs(), start->nowMs())).arg(*task);
    }
    return {};
}
