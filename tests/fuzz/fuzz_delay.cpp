// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Any token: parseDelayToken agrees with a second, deliberately plain reading of the delay rules.

#include "fuzzsupport.h"
#include "storage/delay.h"
#include "storage/taskfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    const std::string_view digits = "0123456789abcdef";
    const char lower = (c >= 'A' && c <= 'F') ? char(c - 'A' + 'a') : c;
    const size_t at = digits.find(lower);
    return at == std::string_view::npos ? -1 : int(at);
}

// An optional sign and decimal digits, leading zeros allowed, from -2147483648 to 2147483647;
// or, with no sign, hexadecimal digits behind "$", "x", "X", "0x" or "0X", at most eight
// significant ones, taken as the 32-bit pattern.
std::optional<int32_t> plainDelay(std::string_view token)
{
    if (token.empty())
        return std::nullopt;
    bool hex = false;
    bool negative = false;
    std::string_view digits;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        digits = token.substr(1);
    } else if (token.substr(0, 2) == "0x" || token.substr(0, 2) == "0X") {
        hex = true;
        digits = token.substr(2);
    } else if (token[0] == '$' || token[0] == 'x' || token[0] == 'X') {
        hex = true;
        digits = token.substr(1);
    } else {
        digits = token;
    }
    if (digits.empty())
        return std::nullopt;
    for (char c : digits) {
        if (hex ? hexValue(c) < 0 : !isDecimalDigit(c))
            return std::nullopt;
    }
    const size_t firstSignificant = digits.find_first_not_of('0');
    const std::string_view significant = firstSignificant == std::string_view::npos
        ? std::string_view()
        : digits.substr(firstSignificant);
    if (hex) {
        if (significant.size() > 8)
            return std::nullopt;
        uint32_t pattern = 0;
        for (char c : significant)
            pattern = pattern * 16 + uint32_t(hexValue(c));
        return int32_t(pattern);
    }
    if (significant.size() > 10)
        return std::nullopt;
    int64_t magnitude = significant.empty() ? 0 : std::stoll(std::string(significant));
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view token(reinterpret_cast<const char *>(data), size);
    const std::optional<int32_t> expected = plainDelay(token);
    qint32 value = 12345;
    const bool parsed = parseDelayToken(QByteArrayView(token.data(), qsizetype(size)), value);
    FUZZ_CHECK(parsed == expected.has_value());
    if (parsed)
        FUZZ_CHECK(value == *expected);
    return 0;
}
