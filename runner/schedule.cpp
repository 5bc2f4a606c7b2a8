// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runner/schedule.h"

#include <limits>

namespace {

constexpr qint64 firstZeroDelayMs = 10;
constexpr qint64 laterZeroDelayMs = 1000;

// Clamps to the largest qint64 rather than overflowing; b is a wait, which is always positive
// here.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

} // namespace

qint64 delayToMs(qint32 seconds, qint64 zeroMs)
{
    return seconds > 0 ? qint64(seconds) * 1000 : zeroMs;
}

QList<ScheduledItem> scheduleRun(const QList<qint32> &delays)
{
    QList<ScheduledItem> items;
    items.reserve(delays.size());
    qint64 at = 0;
    for (qsizetype i = 0; i < delays.size(); ++i) {
        // For delays {0, 0, 5} the waits are 10, 1000 and 5000 ms, and atMs comes to 10, 1010 and
        // 6010.
        const qint64 wait = delayToMs(delays.at(i), i == 0 ? firstZeroDelayMs : laterZeroDelayMs);
        at = saturatingAdd(at, wait);
        items.append({ wait, i > 0 && delays.at(i) <= 0, at });
    }
    return items;
}
