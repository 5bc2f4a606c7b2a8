// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

// A converter between two character encodings by their iconv names ("GB18030", "UTF-16LE"),
// through the C library, which keeps a character cut off at the end of the input for the caller
// to see, where Qt's ICU-backed converter drops it.
class CodeConverter
{
public:
    CodeConverter(const char *to, const char *from);
    ~CodeConverter();
    CodeConverter(const CodeConverter &) = delete;
    CodeConverter &operator=(const CodeConverter &) = delete;

    bool isValid() const;

    // Converts as much as it can, moving in and out on; false when it stopped in front of
    // something it cannot convert (or when the converter is not valid).
    bool convert(char *&in, size_t &inLeft, char *&out, size_t &outLeft);

private:
    void *m_cd;
};
