// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>

// When each item of a run is due.
struct ScheduledItem
{
    qint64 waitMs; // from the launch before it; the first item's from the start
    // A wait that counts from the end of the launch before, even where the timer already has
    // that period (a repeated period otherwise goes on from the previous tick).
    bool restartsWait;
    qint64 atMs; // from the start, were every launch to take no time
};

// The schedule of a run from its items' delays in seconds. A first item with a delay of 0 or
// less goes 10 ms after the start, a later one 1 s after the item before it.
QList<ScheduledItem> scheduleRun(const QList<qint32> &delays);

// A wait in milliseconds: seconds, or zeroMs for 0 or less (a negative delay included, which
// would otherwise be a wait of weeks once taken as an unsigned count).
qint64 delayToMs(qint32 seconds, qint64 zeroMs);
