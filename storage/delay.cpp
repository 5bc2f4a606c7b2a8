// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/delay.h"

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parseDecimal(const char *p, const char *end, bool negative, qint32 &value)
{
    if (p == end)
        return false;
    // The token holds at most 32 digits, so stop as soon as the value leaves the range.
    const qint64 limit = negative ? 2147483648LL : 2147483647LL;
    qint64 result = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        result = result * 10 + (*p - '0');
        if (result > limit)
            return false;
    }
    value = static_cast<qint32>(negative ? -result : result);
    return true;
}

bool parseHex(const char *p, const char *end, qint32 &value)
{
    if (p == end)
        return false;
    // Leading zeros do not count against the eight digits of a 32-bit pattern.
    while (p < end && *p == '0')
        ++p;
    if (end - p > 8)
        return false;
    quint32 result = 0;
    for (; p < end; ++p) {
        const int digit = hexDigit(*p);
        if (digit < 0)
            return false;
        result = result << 4 | static_cast<quint32>(digit);
    }
    // Taken as the bit pattern: eight F digits are -1.
    value = static_cast<qint32>(result);
    return true;
}

} // namespace

bool parseDelayToken(QByteArrayView token, qint32 &value)
{
    const char *p = token.begin();
    const char *end = token.end();
    if (p == end)
        return false;
    // A sign is followed by decimal digits only: "-$10" is no number.
    if (*p == '+' || *p == '-')
        return parseDecimal(p + 1, end, *p == '-', value);
    if (*p == '$' || *p == 'x' || *p == 'X')
        return parseHex(p + 1, end, value);
    if (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X'))
        return parseHex(p + 2, end, value);
    // Leading zeros are decimal too, never octal.
    return parseDecimal(p, end, false, value);
}
