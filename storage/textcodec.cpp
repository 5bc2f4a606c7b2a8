// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/textcodec.h"

#include "platform/codeconverter.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <cstring>
#include <optional>

// GB18030 goes through the C library's iconv rather than QStringConverter: Qt's ICU-backed
// converter drops a cut-off character at the end of its input and encodes a lone surrogate as
// 0x1A, which would end a task file there.

namespace {

constexpr char16_t escapeBase = 0xDC00;
constexpr QByteArrayView byteOrderMark("\xef\xbb\xbf");
constexpr char16_t loneLf = escapeBase + '\n';
// U+FFFD in GB18030.
constexpr char replacementCharacter[4] = { '\x84', '\x31', '\xa4', '\x37' };

// A decoded byte that is no character keeps its value: ASCII as itself (only if the converter
// is missing), anything above as an escape.
char16_t escapeByte(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : char16_t(escapeBase + byte);
}

// An escape is a low surrogate of the escape ranges with no high surrogate in front of it.
bool isEscape(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c != loneLf && (c < escapeBase + 0x80 || c > escapeBase + 0xFF))
        return false;
    return i == 0 || !text[i - 1].isHighSurrogate();
}

const char *utf16Name()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

QString decodeGb18030(QByteArrayView bytes)
{
    // No character gives more UTF-16 units than it has bytes, and an escaped byte gives one, so
    // the text never outgrows the byte count.
    QString text(bytes.size(), Qt::Uninitialized);
    CodeConverter converter(utf16Name(), "GB18030");
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char *const outStart = reinterpret_cast<char *>(text.data());
    char *out = outStart;
    size_t outLeft = inLeft * 2;
    while (inLeft > 0 && !converter.convert(in, inLeft, out, outLeft)) {
        // EILSEQ or EINVAL: the byte at in starts no character. Keep it and go on behind it.
        const char16_t escape = escapeByte(static_cast<unsigned char>(*in));
        std::memcpy(out, &escape, sizeof escape);
        out += sizeof escape;
        outLeft -= sizeof escape;
        ++in;
        --inLeft;
    }
    text.resize((out - outStart) / 2);
    return text;
}

void appendGb18030(QStringView run, CodeConverter &converter, QByteArray &bytes)
{
    // Four bytes at most for each UTF-16 unit.
    const qsizetype start = bytes.size();
    bytes.resize(start + run.size() * 4);
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(run.data()));
    size_t inLeft = static_cast<size_t>(run.size()) * 2;
    char *const outStart = bytes.data();
    char *out = outStart + start;
    size_t outLeft = static_cast<size_t>(run.size()) * 4;
    while (inLeft > 0 && !converter.convert(in, inLeft, out, outLeft)) {
        // A lone surrogate becomes U+FFFD, as in UTF-8. Without a converter only ASCII passes.
        char16_t unit;
        std::memcpy(&unit, in, sizeof unit);
        if (!converter.isValid()) {
            *out++ = unit < 0x80 ? static_cast<char>(unit) : '?';
            --outLeft;
        } else {
            std::memcpy(out, replacementCharacter, sizeof replacementCharacter);
            out += sizeof replacementCharacter;
            outLeft -= sizeof replacementCharacter;
        }
        in += sizeof unit;
        inLeft -= sizeof unit;
    }
    bytes.resize(out - outStart);
}

void appendUtf8(QStringView run, QStringEncoder &encoder, QByteArray &bytes)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + encoder.requiredSpace(run.size()));
    char *const end = encoder.appendToBuffer(bytes.data() + start, run);
    bytes.resize(end - bytes.constData());
}

// Appends text in the encoding, each escape as its byte and, with crlf, each '\n' as CR LF.
void appendEscaped(QStringView text, bool gb18030Text, bool crlf, QByteArray &bytes)
{
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    std::optional<CodeConverter> gb18030;
    if (gb18030Text)
        gb18030.emplace("GB18030", utf16Name());

    // Encodes text between two escapes. Neither encoding has an LF byte inside a character, so
    // the CR of each line break goes in afterwards, working back from the end.
    auto flush = [&](qsizetype from, qsizetype to) {
        if (to <= from)
            return;
        const QStringView run = text.sliced(from, to - from);
        if (gb18030)
            appendGb18030(run, *gb18030, bytes);
        else
            appendUtf8(run, utf8, bytes);
        const qsizetype breaks = crlf ? run.count(u'\n') : 0;
        if (breaks == 0)
            return;
        const qsizetype encodedEnd = bytes.size();
        bytes.resize(encodedEnd + breaks);
        char *in = bytes.data() + encodedEnd;
        char *out = in + breaks;
        while (out != in) {
            const char c = *--in;
            *--out = c;
            if (c == '\n')
                *--out = '\r';
        }
    };

    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isLowSurrogate() && isEscape(text, i)) {
            flush(runStart, i);
            bytes.append(static_cast<char>(c.unicode() - escapeBase));
            runStart = i + 1;
        }
    }
    flush(runStart, text.size());
}

bool hasMark(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8WithMark || encoding == TextEncoding::Gb18030WithMark;
}

QString decodeRest(QByteArrayView rest, bool utf8)
{
    QString text;
    if (utf8) {
        // A second byte-order mark is text like any other: it stays and is written back.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(rest);
    } else {
        text = decodeGb18030(rest);
    }

    // CR LF becomes '\n'; a lone LF is no line break and is kept as an escape.
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    const char16_t *const end = begin + text.size();
    char16_t *out = begin;
    for (const char16_t *p = begin; p < end; ++p) {
        if (*p == u'\r' && p + 1 < end && p[1] == u'\n')
            *out++ = *++p;
        else if (*p == u'\n')
            *out++ = loneLf;
        else
            *out++ = *p;
    }
    text.resize(out - begin);
    return text;
}

} // namespace

QString decodeTaskText(const QByteArray &bytes, TextEncoding *used)
{
    // The readers skip the mark, whatever follows it; so does the editor.
    QByteArrayView rest(bytes);
    const bool mark = rest.startsWith(byteOrderMark);
    if (mark)
        rest = rest.sliced(byteOrderMark.size());
    const bool utf8 = rest.isValidUtf8();
    if (used) {
        *used = utf8 ? (mark ? TextEncoding::Utf8WithMark : TextEncoding::Utf8)
                     : (mark ? TextEncoding::Gb18030WithMark : TextEncoding::Gb18030);
    }

    return decodeRest(rest, utf8);
}

QByteArray encodeTaskText(const QString &text, TextEncoding encoding)
{
    QByteArray bytes;
    bytes.reserve(text.size() + text.size() / 8 + 16);
    if (hasMark(encoding))
        bytes.append(byteOrderMark);
    const bool gb18030
        = encoding == TextEncoding::Gb18030 || encoding == TextEncoding::Gb18030WithMark;
    appendEscaped(text, gb18030, true, bytes);
    return bytes;
}

QByteArray taskBytesAsUtf8(const QByteArray &bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return bytes;
    QByteArray utf8;
    const QString text = decodeGb18030(bytes);
    utf8.reserve(text.size() * 3);
    appendEscaped(text, false, false, utf8);
    return utf8;
}

QString decodeFileName(const QByteArray &name)
{
    return decodeTaskText(name);
}

QString decodeTaskPiece(const QByteArray &bytes, TextEncoding encoding)
{
    return decodeRest(
        bytes, encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8WithMark);
}
