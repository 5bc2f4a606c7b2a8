// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/visibletext.h"

#include <QStringDecoder>

namespace {

constexpr char16_t carriedBase = 0xDC00;

// A byte carried as a lone low surrogate (textcodec.h); one behind a high surrogate is the second
// half of a character.
bool isCarriedByte(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c != carriedBase + '\n' && (c < carriedBase + 0x80 || c > carriedBase + 0xFF))
        return false;
    return i == 0 || !text[i - 1].isHighSurrogate();
}

void appendEscape(QString &shown, char16_t c, bool byte)
{
    switch (c) {
    case '\t':
        shown.append(QLatin1StringView("\\t"));
        return;
    case '\r':
        shown.append(QLatin1StringView("\\r"));
        return;
    case '\n':
        shown.append(QLatin1StringView("\\n"));
        return;
    default:
        break;
    }
    const int digits = byte || c < 0x80 ? 2 : 4;
    shown.append(QLatin1StringView(digits == 2 ? "\\x" : "\\u"));
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        shown.append(QLatin1Char("0123456789abcdef"[(c >> shift) & 0xFu]));
}

QString escaped(QStringView text, bool doubleBackslash)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isCarriedByte(text, i))
            appendEscape(shown, char16_t(c - carriedBase), true);
        else if (isActingCharacter(c))
            appendEscape(shown, c, false);
        else if (c == '\\' && doubleBackslash)
            shown.append(QLatin1StringView("\\\\"));
        else
            shown.append(QChar(c));
    }
    return shown;
}

} // namespace

bool isActingCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

QByteArray terminalText(QByteArrayView bytes)
{
    if (bytes.isValidUtf8()) {
        // A byte-order mark at the start is a character of the name like any other.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return terminalText(QString(decoder.decode(bytes)));
    }
    // Each byte from 0x80 up goes as a carried byte, ASCII as itself.
    QString carried(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        carried[i] = QChar(byte < 0x80 ? char16_t(byte) : char16_t(carriedBase + byte));
    }
    return terminalText(carried);
}

QByteArray terminalText(QStringView text)
{
    return escaped(text, true).toUtf8();
}

QString visibleText(QStringView text)
{
    return escaped(text, false);
}
