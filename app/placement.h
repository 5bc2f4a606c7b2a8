// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>

// The frame moved into the area where it reaches past an edge, and made smaller only where it
// is larger than the area: the window stays wholly on the screen, as near its own place and
// size as the screen allows.
QRect fitIntoArea(const QRect &frame, const QRect &area);
