// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runner/taskrun.h"

#include "platform/timer.h"
#include "runner/launcher.h"
#include "runner/targetaction.h"
#include "storage/taskfile.h"
#include "storage/textcodec.h"
#include "storage/visibletext.h"

#include <QLoggingCategory>

// On at the info level, so that every run tells on standard error what each item did:
// QT_LOGGING_RULES="tempoly.run.info=false" silences it.
Q_LOGGING_CATEGORY(lcRun, "tempoly.run", QtInfoMsg)

TaskRun::TaskRun(Timer &timer, Launcher &launcher, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_launcher(launcher)
{
    m_timer.onTimer = [this] { step(false); };
}

TaskRun::~TaskRun()
{
    m_timer.onTimer = nullptr;
}

void TaskRun::start(const QByteArray &taskFilePath)
{
    stop();
    TaskItems items = readTaskItems(taskFilePath);
    const int count = int(items.delays.size());
    m_targets = std::move(items.targets);
    // A delay that is not a number stops the run before it starts; the items read before it
    // stay, as the run's state.
    if (items.invalidDelay)
        throw *items.invalidDelay;
    m_schedule = scheduleRun(items.delays);
    m_next = 0;
    m_running = true;
    // A run without items ends on its first tick, when a first item of no delay would go.
    m_timer.setInterval(
        count > 0 ? m_schedule.constFirst().waitMs : scheduleRun({ 0 }).constFirst().waitMs);
    m_timer.setEnabled(true);
    m_dueMs = m_timer.dueMs();
    if (count > 0)
        emit nextItemDue(1, m_dueMs);
}

void TaskRun::stop()
{
    ++m_generation;
    m_timer.setEnabled(false);
    m_running = false;
    m_targets = {};
    m_schedule = {};
    m_next = 0;
}

void TaskRun::launchNextNow()
{
    step(true);
}

int TaskRun::nextItem() const
{
    return m_running && m_next < m_targets.size() ? int(m_next) + 1 : 0;
}

void TaskRun::step(bool now)
{
    // A launch may keep us busy; a tick that arrives meanwhile must not start a second step.
    if (m_stepping || !m_running)
        return;
    m_stepping = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset { m_stepping };

    const quint64 generation = m_generation;
    const qsizetype item = m_next;
    QByteArray target;
    if (item < m_targets.size()) {
        target = m_targets.at(item);
        const TargetAction action = target.isEmpty() ? TargetAction() : m_launcher.launch(target);
        // The name shown is the one used, or for nothing the target as written.
        const QByteArray &name = action.kind == TargetAction::Kind::Nothing || action.name.isEmpty()
            ? target
            : action.name;
        QString line = QStringLiteral("item %1/%2: %3")
                           .arg(item + 1)
                           .arg(m_targets.size())
                           .arg(QLatin1StringView(kindWord(action.kind)));
        // As --check shows a target: decoded, its control characters written as escapes, so
        // that a task cannot act on the terminal the log goes to.
        if (!name.isEmpty())
            line += QLatin1Char(' ') + QString::fromUtf8(terminalText(decodeFileName(name)));
        qCInfo(lcRun).noquote() << line;
        ++m_next;
    }
    const bool done = m_next >= m_targets.size();
    if (!done) {
        // The wait counts from this moment, after the launch returned. Taking the timer through
        // a period of 0 restarts it even where the period stays the same.
        const ScheduledItem &next = m_schedule.at(m_next);
        if (next.restartsWait || now)
            m_timer.setInterval(0);
        m_timer.setInterval(next.waitMs);
        m_dueMs = m_timer.dueMs();
    } else {
        m_timer.setEnabled(false);
        m_running = false;
    }
    if (item < m_targets.size())
        emit itemLaunched(int(item) + 1, target);
    if (generation != m_generation)
        return;
    if (!done)
        emit nextItemDue(int(m_next) + 1, m_dueMs);
    else
        emit finished();
}
