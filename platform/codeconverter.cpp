// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/codeconverter.h"

#include <iconv.h>

// iconv_open answers (iconv_t)-1 when it fails; that value is kept, so isValid can tell and the
// destructor closes only a real handle.
CodeConverter::CodeConverter(const char *to, const char *from)
    : m_cd(::iconv_open(to, from))
{ }

CodeConverter::~CodeConverter()
{
    if (isValid())
        ::iconv_close(static_cast<iconv_t>(m_cd));
}

bool CodeConverter::isValid() const
{
    return m_cd != reinterpret_cast<void *>(-1);
}

bool CodeConverter::convert(char *&in, size_t &inLeft, char *&out, size_t &outLeft)
{
    // iconv answers (size_t)-1 on a full output buffer too, so false may only mean out of room; in
    // and out still show how far it got.
    return isValid()
        && ::iconv(static_cast<iconv_t>(m_cd), &in, &inLeft, &out, &outLeft)
        != static_cast<size_t>(-1);
}
