// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/timer.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

// A QTimer would do, but late: its wait and the event loop's are rounded up to whole
// milliseconds, about a millisecond lost on every tick. A timerfd armed with the deadline itself
// wakes the loop at that moment, and holds waits of any length.

namespace {

constexpr qint64 nsPerMs = 1000 * 1000;
constexpr qint64 nsPerS = 1000 * nsPerMs;

// The clock of QDeadlineTimer's precise timers and of the timerfd: CLOCK_MONOTONIC.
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

SystemTimer::SystemTimer(QObject *parent)
    : QObject(parent)
{ }

SystemTimer::~SystemTimer()
{
    release();
}

// The timerfd lives while the timer is on, so that a timer at rest holds no descriptor.
void SystemTimer::open()
{
    if (m_fd >= 0)
        return;
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (m_fd < 0)
        qFatal("timerfd_create: %s", strerror(errno));
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SystemTimer::fire);
}

void SystemTimer::release()
{
    if (m_fd < 0)
        return;
    // The notifier may be the one whose tick is being handled: it goes once that is over, and
    // watches nothing meanwhile.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
}

qint64 SystemTimer::nowMs() const
{
    return nowNs() / nsPerMs;
}

qint64 SystemTimer::dueMs() const
{
    return m_deadlineNs / nsPerMs;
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
        disarm();
    else
        arm(saturatingAdd(nowNs(), msToNs(ms)));
}

void SystemTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled)
        release();
    else if (m_interval > 0)
        arm(saturatingAdd(nowNs(), msToNs(m_interval)));
}

void SystemTimer::arm(qint64 deadlineNs)
{
    open();
    m_deadlineNs = deadlineNs;
    itimerspec spec = {};
    spec.it_value.tv_sec = static_cast<time_t>(deadlineNs / nsPerS);
    spec.it_value.tv_nsec = static_cast<long>(deadlineNs % nsPerS);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
        spec.it_value.tv_nsec = 1; // all zeros would disarm it
    // Setting the time also clears an expiry not yet read.
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void SystemTimer::disarm()
{
    if (m_fd < 0)
        return;
    const itimerspec off = {};
    ::timerfd_settime(m_fd, 0, &off, nullptr);
}

void SystemTimer::fire()
{
    std::uint64_t expiries = 0;
    if (m_fd < 0 || ::read(m_fd, &expiries, sizeof expiries) != sizeof expiries)
        return; // re-armed or disarmed since it became readable
    if (!m_enabled || m_interval == 0)
        return;
    const qint64 now = nowNs();
    // The next tick is timed from this one's deadline, not from when its handler returns; a
    // tick that came too late to keep that pace is followed by the next one at once.
    arm(std::max(saturatingAdd(m_deadlineNs, msToNs(m_interval)), now));
    if (onTimer)
        onTimer();
}
