// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/timer.h"
#include "runner/launcher.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <functional>
#include <vector>

// Virtual time for timers: nothing happens until a test advances the clock, and then every tick
// that falls due happens in order, at its exact moment.
class VirtualClock
{
public:
    qint64 now() const { return m_now; }
    // Moves time forward by ms, firing every tick that falls due on the way.
    void advance(qint64 ms);
    // Time spent inside a handler (a slow launch): moves the clock without firing anything. A
    // tick that falls due meanwhile comes when the handler returns.
    void spend(qint64 ms) { m_now += ms; }

private:
    friend class FakeTimer;
    qint64 m_now = 0;
    std::vector<class FakeTimer *> m_timers;
};

// A timer with the same rules as the real one, driven by a VirtualClock.
class FakeTimer final : public Timer
{
public:
    explicit FakeTimer(VirtualClock &clock);
    ~FakeTimer() override;

    void setInterval(qint64 ms) override;
    qint64 interval() const override { return m_interval; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_enabled; }
    qint64 nowMs() const override { return m_clock.now(); }
    qint64 dueMs() const override { return m_due; }

    bool armed() const { return m_enabled && m_interval > 0; }
    qint64 due() const { return m_due; }
    void fire();

private:
    VirtualClock &m_clock;
    qint64 m_interval = 1000;
    bool m_enabled = false;
    qint64 m_due = 0;
};

// A launcher that records what it was given and when.
class RecordingLauncher final : public Launcher
{
public:
    explicit RecordingLauncher(VirtualClock *clock = nullptr)
        : m_clock(clock)
    { }
    TargetAction launch(const QByteArray &target) override
    {
        targets.append(target);
        times.append(m_clock ? m_clock->now() : 0);
        if (m_clock)
            m_clock->spend(cost);
        if (during)
            during();
        return actions.value(target);
    }

    QList<QByteArray> targets;
    QList<qint64> times;
    QHash<QByteArray, TargetAction> actions; // what each target does; nothing by default
    qint64 cost = 0; // virtual milliseconds each launch takes
    std::function<void()> during; // runs inside each launch

private:
    VirtualClock *m_clock;
};
