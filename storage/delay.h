// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The number rules of a task's delay, which the settings use for their numbers too, on one token
// (at most 32 bytes, each above 0x20): an optional sign and decimal digits (leading zeros are
// decimal, never octal), or hexadecimal digits behind "$", "x", "X", "0x" or "0X", at most eight
// significant ones, taken as the 32-bit pattern. Returns false when the token is no such number
// of 32 bits.
bool parseDelayToken(QByteArrayView token, qint32 &value);
