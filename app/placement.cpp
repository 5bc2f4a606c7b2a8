// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/placement.h"

#include <QtGlobal>

QRect fitIntoArea(const QRect &frame, const QRect &area)
{
    const int width = qMin(frame.width(), area.width());
    const int height = qMin(frame.height(), area.height());
    // The left and top are bounded so the far edge stays inside. A 300-wide frame at x 900 in a
    // 0–1000 area moves to x 700.
    return QRect(qBound(area.left(), frame.left(), area.left() + area.width() - width),
        qBound(area.top(), frame.top(), area.top() + area.height() - height), width, height);
}
