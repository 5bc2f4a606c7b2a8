// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QSocketNotifier;

// A repeating timer with the rules the run is written against:
// - an interval of 0 never fires (the timer stays enabled and fires again once given a period);
// - giving a running timer another interval restarts its countdown from that moment;
// - giving it the interval it already has changes nothing: it goes on repeating from its
//   previous tick;
// - enabling an enabled timer, or disabling a disabled one, changes nothing.
// Intervals are milliseconds, of any length.
class Timer
{
public:
    virtual ~Timer() = default;

    virtual void setInterval(qint64 ms) = 0;
    virtual qint64 interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // The time on the timer's own clock (steady; virtual in tests), in milliseconds.
    virtual qint64 nowMs() const = 0;
    // When the next tick is due on that clock, while the timer is enabled with a period.
    virtual qint64 dueMs() const = 0;

    // Called on every tick.
    std::function<void()> onTimer;
};

// The real timer: accurate to well below a millisecond (a timerfd wakes the event loop at the
// deadline itself), each tick timed from the previous deadline so that a repeating period does
// not drift with the handler's time, and idle between deadlines. Our own, not a QTimer: that
// takes at most 24.8 days as an int of milliseconds, where a delay may be 2^31 s, and it
// restarts whenever it is given a period, the one it has included.
class SystemTimer final : public QObject, public Timer
{
    Q_OBJECT
public:
    explicit SystemTimer(QObject *parent = nullptr);
    ~SystemTimer() override;

    void setInterval(qint64 ms) override;
    qint64 interval() const override { return m_interval; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_enabled; }
    qint64 nowMs() const override;
    qint64 dueMs() const override;

private:
    void open();
    void release();
    void arm(qint64 deadlineNs);
    void disarm();
    void fire();

    int m_fd = -1; // the timerfd, on the steady clock, while the timer is on
    QSocketNotifier *m_notifier = nullptr;
    qint64 m_interval = 1000;
    bool m_enabled = false;
    qint64 m_deadlineNs = 0; // steady-clock time of the next tick
};
