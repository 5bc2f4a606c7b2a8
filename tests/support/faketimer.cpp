// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/faketimer.h"

#include <algorithm>

void VirtualClock::advance(qint64 ms)
{
    const qint64 end = m_now + ms;
    for (;;) {
        FakeTimer *next = nullptr;
        for (FakeTimer *timer : m_timers) {
            if (timer->armed() && timer->due() <= end && (!next || timer->due() < next->due()))
                next = timer;
        }
        if (!next)
            break;
        // A tick falls due during a slow handler: it comes once the handler is over, as on the
        // real timer. Virtual time never goes back.
        m_now = std::max(m_now, next->due());
        next->fire();
    }
    m_now = std::max(m_now, end);
}

FakeTimer::FakeTimer(VirtualClock &clock)
    : m_clock(clock)
{
    m_clock.m_timers.push_back(this);
}

FakeTimer::~FakeTimer()
{
    std::erase(m_clock.m_timers, this);
}

void FakeTimer::setInterval(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    if (ms == m_interval)
        return;
    m_interval = ms;
    m_due = m_clock.now() + ms;
}

void FakeTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_due = m_clock.now() + m_interval;
}

void FakeTimer::fire()
{
    // The next tick is timed from this one's deadline; a tick too late to keep that pace is
    // followed by the next one at once.
    m_due = std::max(m_due + m_interval, m_clock.now());
    if (onTimer)
        onTimer();
}
