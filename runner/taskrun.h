// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "runner/schedule.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class Launcher;
class Timer;

// One run of a task: its items, read from the task file, launched one after another on a single
// repeating timer, each after its own delay.
class TaskRun : public QObject
{
    Q_OBJECT
public:
    TaskRun(Timer &timer, Launcher &launcher, QObject *parent = nullptr);
    ~TaskRun() override;

    // Reads the task file once and arms the timer for the first item; throws the reader's
    // errors ("Invalid numeric input" after the items before it, "Out of memory." ...).
    void start(const QByteArray &taskFilePath);
    // No further launch; emits nothing.
    void stop();
    // Launches the waiting item at once; the next follows after its own delay from this moment.
    void launchNextNow();

    bool isRunning() const { return m_running; }
    int itemCount() const { return int(m_targets.size()); }
    // The number, counted from 1, of the waiting item; 0 when none is waiting.
    int nextItem() const;
    QByteArray itemTarget(int item) const { return m_targets.value(item - 1); }
    // The waiting item's moment on the timer's clock.
    qint64 nextItemDueMs() const { return m_dueMs; }

signals:
    // Also for an item that starts nothing (an empty target).
    void itemLaunched(int item, const QByteArray &target);
    void nextItemDue(int item, qint64 dueMs);
    void finished();

private:
    void step(bool now);

    Timer &m_timer;
    Launcher &m_launcher;
    QList<QByteArray> m_targets;
    QList<ScheduledItem> m_schedule;
    qsizetype m_next = 0; // index of the waiting item
    qint64 m_dueMs = 0;
    bool m_running = false;
    bool m_stepping = false;
    quint64 m_generation = 0; // counts starts and stops, so a step sees one in its signals
};
