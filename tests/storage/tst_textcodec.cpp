// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/textcodec.h"

#include <QRandomGenerator>
#include <QTest>

// Checks the task text codec. decodeTaskText turns file bytes into text and reports the
// TextEncoding it used, encodeTaskText turns text back into bytes in a given encoding, and
// taskBytesAsUtf8 converts bytes straight to UTF-8. The rows show the rules: bytes that are valid
// UTF-8 report Utf8 and others report Gb18030, and a leading byte-order mark is hidden and kept in
// the encoding. CR LF becomes '\n'. Each byte that forms no character, and each lone LF, is
// carried as a lone low surrogate. The round-trip tests pass the reported encoding back to
// encodeTaskText and must get the original bytes.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// A byte carried through the text as a lone low surrogate.
QChar escaped(unsigned char byte)
{
    // Every byte maps into 0xDC00..0xDCFF, a low surrogate that never stands alone in valid UTF-16
    // text, so it marks a raw byte. For example, byte 0x80 becomes U+DC80.
    return QChar(char16_t(0xDC00 + byte));
}

const QByteArray mark = QByteArrayLiteral("\xef\xbb\xbf"); // UTF-8 byte-order mark

// Builds a QString from raw UTF-16 units without checking them, so rows can hold surrogate pairs
// as well as lone surrogates.
QString utf16(std::initializer_list<char16_t> units)
{
    return QString(reinterpret_cast<const QChar *>(units.begin()), qsizetype(units.size()));
}

// Skips both halves of each high-low pair. Any other surrogate counts as lone, whether a low one
// comes first or a high one is last or lacks its low half. {0xD83D, 0xDE00} gives false and
// {0xDC80} gives true.
bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

class TestTextCodec : public QObject
{
    Q_OBJECT

private slots:
    // encoding is the one decodeTaskText must report. Only the first byte-order mark is hidden,
    // and a second one shows as U+FEFF.
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");

        const QString notepad = QString::fromUtf8("\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac"); // 记事本

        QTest::newRow("empty") << QByteArray() << QString() << TextEncoding::Utf8;
        QTest::newRow("ASCII with CR LF") << QByteArray("5\r\nnotepad\r\n")
                                          << QStringLiteral("5\nnotepad\n") << TextEncoding::Utf8;
        QTest::newRow("UTF-8 Chinese") << QByteArray("\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac\r\n")
                                       << QString(notepad + '\n') << TextEncoding::Utf8;
        QTest::newRow("code page 936 Chinese")
            << QByteArray("1\r\nC:\\\xbc\xc7\xca\xc2\xb1\xbe.txt\r\n")
            << QString("1\nC:\\" + notepad + ".txt\n") << TextEncoding::Gb18030;
        QTest::newRow("GB18030 four-byte characters")
            << QByteArray("\x81\x30\x81\x30\x94\x39\xfc\x36") << utf16({ 0x80, 0xD83D, 0xDE00 })
            << TextEncoding::Gb18030;
        QTest::newRow("byte-order mark not shown") << mark
                + "a\r\n" << QStringLiteral("a\n") << TextEncoding::Utf8WithMark;
        QTest::newRow("byte-order mark before code page 936")
            << mark + "\xbc\xc7\xca\xc2\xb1\xbe" << notepad << TextEncoding::Gb18030WithMark;
        QTest::newRow("second byte-order mark shown")
            << mark + mark + "a" << utf16({ 0xFEFF, 'a' }) << TextEncoding::Utf8WithMark;
        // A lone CR stays as text, while a lone LF is escaped so it can be written back as a bare
        // LF. In "CR CR LF" the first CR is lone and the next two bytes are one break. In "LF CR
        // LF" the LF is escaped and CR LF becomes '\n'.
        QTest::newRow("lone CR kept")
            << QByteArray("a\rb") << QStringLiteral("a\rb") << TextEncoding::Utf8;
        QTest::newRow("lone LF escaped")
            << QByteArray("a\nb\n")
            << QString(QStringLiteral("a") + escaped('\n') + 'b' + escaped('\n'))
            << TextEncoding::Utf8;
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringLiteral("a\r\nb")
                                  << TextEncoding::Utf8;
        QTest::newRow("LF CR LF") << QByteArray("a\n\r\nb")
                                  << QString(QStringLiteral("a") + escaped('\n') + "\nb")
                                  << TextEncoding::Utf8;
        // Each byte that starts no complete character is escaped on its own, and decoding goes on
        // from the next byte. The cut-off four-byte sequence keeps its second byte as the digit
        // '0', and its CR LF still becomes '\n'.
        QTest::newRow("bytes that are no GB18030 character")
            << QByteArray("\xbc\xc7\x80\xff\r\n")
            << QString(notepad.first(1) + escaped(0x80) + escaped(0xff) + '\n')
            << TextEncoding::Gb18030;
        QTest::newRow("pair cut off at the end")
            << QByteArray("\xbc\xc7\xbc") << QString(notepad.first(1) + escaped(0xbc))
            << TextEncoding::Gb18030;
        QTest::newRow("four-byte character cut before a line break")
            << QByteArray("\x81\x30\r\n") << QString(escaped(0x81) + QStringLiteral("0\n"))
            << TextEncoding::Gb18030;
    }

    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);

        // used starts as an encoding the row does not expect, so the check fails unless
        // decodeTaskText sets it.
        TextEncoding used
            = encoding == TextEncoding::Utf8 ? TextEncoding::Gb18030 : TextEncoding::Utf8;
        QCOMPARE(decodeTaskText(bytes, &used), text);
        QCOMPARE(used, encoding);
    }

    // '\n' becomes CR LF and a lone CR stays. Each escape unit is written as its own byte in both
    // encodings, so an escaped '\n' gives a bare LF. The WithMark encodings put the mark first,
    // even before empty text.
    void encodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");

        const QString notepad = QString::fromUtf8("\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac"); // 记事本

        QTest::newRow("line breaks") << QStringLiteral("5\nnotepad\n\n") << TextEncoding::Utf8
                                     << QByteArray("5\r\nnotepad\r\n\r\n");
        QTest::newRow("Chinese as UTF-8") << QString(notepad + '\n') << TextEncoding::Utf8
                                          << QByteArray("\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac\r\n");
        QTest::newRow("Chinese as GB18030")
            << QString("1\n" + notepad + "\n") << TextEncoding::Gb18030
            << QByteArray("1\r\n\xbc\xc7\xca\xc2\xb1\xbe\r\n");
        QTest::newRow("beyond code page 936")
            << utf16({ 0xD83D, 0xDE00, '\n' }) << TextEncoding::Gb18030
            << QByteArray("\x94\x39\xfc\x36\r\n");
        QTest::newRow("lone CR stays")
            << QStringLiteral("a\rb") << TextEncoding::Gb18030 << QByteArray("a\rb");
        const QString escapes = QStringLiteral("a") + escaped(0x80) + escaped(0xff) + escaped('\n')
            + QStringLiteral("b\n");
        QTest::newRow("escapes as UTF-8")
            << escapes << TextEncoding::Utf8 << QByteArray("a\x80\xff\nb\r\n");
        QTest::newRow("escapes as GB18030")
            << escapes << TextEncoding::Gb18030 << QByteArray("a\x80\xff\nb\r\n");
        // A high surrogate followed by a unit in the escape range is a real pair, one character
        // beyond the BMP, and is not an escaped byte.
        QTest::newRow("pair ending in an escape unit is a character")
            << utf16({ 0xD800, 0xDC80 }) << TextEncoding::Utf8 << QByteArray("\xf0\x90\x82\x80");
        QTest::newRow("pair ending in an escape unit, GB18030")
            << utf16({ 0xD800, 0xDC80 }) << TextEncoding::Gb18030 << QByteArray("\x90\x30\x8d\x38");
        // A lone surrogate outside the escape range, or a high one without its pair, is written as
        // a replacement character. In UTF-8 that is U+FFFD's three bytes.
        QTest::newRow("other lone surrogates as UTF-8")
            << utf16({ 0xD800, '\n', 0xDC0B, 'a' }) << TextEncoding::Utf8
            << QByteArray("\xef\xbf\xbd\r\n\xef\xbf\xbd"
                          "a");
        QTest::newRow("other lone surrogates as GB18030")
            << utf16({ 0xD800, '\n', 0xDC0B, 'a' }) << TextEncoding::Gb18030
            << QByteArray("\x84\x31\xa4\x37\r\n\x84\x31\xa4\x37"
                          "a");
        QTest::newRow("byte-order mark in front of UTF-8")
            << QString(notepad + '\n') << TextEncoding::Utf8WithMark
            << mark + "\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac\r\n";
        QTest::newRow("byte-order mark in front of GB18030")
            << QString(notepad + '\n') << TextEncoding::Gb18030WithMark
            << mark + "\xbc\xc7\xca\xc2\xb1\xbe\r\n";
        QTest::newRow("byte-order mark in front of nothing")
            << QString() << TextEncoding::Utf8WithMark << mark;
    }

    void encodes()
    {
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeTaskText(text, encoding), bytes);
    }

    // These rows cover bytes that must not be lost: cut-off or invalid UTF-8, a partial or
    // repeated byte-order mark, mixed line breaks, and control bytes.
    void roundTripsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("code page 936") << QByteArray("5\r\n\xbc\xc7\xca\xc2\xb1\xbe\r\n");
        QTest::newRow("UTF-8") << QByteArray("5\r\n\xe8\xae\xb0\r\n");
        QTest::newRow("UTF-8 byte-order mark") << mark + "5\r\n";
        QTest::newRow("byte-order mark before code page 936") << mark + "5\r\n\xbc\xc7\r\n";
        QTest::newRow("byte-order mark twice") << mark + mark;
        QTest::newRow("start of a byte-order mark") << mark.first(2) + "5";
        QTest::newRow("Euro sign of code page 936") << QByteArray("\x80\r\n");
        QTest::newRow("UTF-8 cut at the end") << QByteArray("a\xe8\xae");
        QTest::newRow("overlong UTF-8") << QByteArray("\xc0\xaf");
        QTest::newRow("surrogate in UTF-8") << QByteArray("\xed\xa0\x80");
        QTest::newRow("four-byte character cut") << QByteArray("\x81\x30");
        QTest::newRow("four-byte sequence of no character") << QByteArray("\x84\x31\xa4\x39");
        QTest::newRow("lone CR") << QByteArray("\r");
        QTest::newRow("lone LF") << QByteArray("\n");
        QTest::newRow("LF CR") << QByteArray("\n\r");
        QTest::newRow("mixed breaks") << QByteArray("a\r\r\n\nb\n\r\n\r");
        QTest::newRow("mixed breaks in GB18030") << QByteArray("\xbc\xc7\r\r\n\n\xbc\xc7\n\r\n\r");
        // The length 4 is passed explicitly because the literal holds a NUL, which would otherwise
        // end it after "a".
        QTest::newRow("Ctrl-Z and NUL") << QByteArray("a\x00\x1a"
                                                      "b",
            4);
    }

    void roundTripsBytes()
    {
        QFETCH(QByteArray, bytes);
        TextEncoding used;
        // Whatever the input, encoding with the reported encoding must give back the original
        // bytes exactly.
        const QString text = decodeTaskText(bytes, &used);
        QCOMPARE(encodeTaskText(text, used), bytes);
    }

    void targetsInUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("utf8");

        const QByteArray notepad = "\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac"; // 记事本
        QTest::newRow("UTF-8 as it stands") << "C:\\" + notepad << "C:\\" + notepad;
        QTest::newRow("code page 936")
            << QByteArray("C:\\\xbc\xc7\xca\xc2\xb1\xbe.txt") << "C:\\" + notepad + ".txt";
        QTest::newRow("bytes that are no character stay")
            << QByteArray("\xbc\xc7\x80\xff\xbc") << notepad.first(3) + "\x80\xff\xbc";
        QTest::newRow("line break bytes stay")
            << QByteArray("\xbc\xc7\n\r\n") << notepad.first(3) + "\n\r\n";
    }

    void targetsInUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, utf8);
        QCOMPARE(taskBytesAsUtf8(bytes), utf8);
    }

    void everyCodePage936PairIsACharacter()
    {
        // Each two-byte character of code page 936 decodes to one character, no escape, and
        // encodes back to its two bytes.
        QByteArray bytes;
        qsizetype pairs = 0;
        // Lead bytes 0x81..0xfe and trail bytes 0x40..0xfe, leaving out 0x7f, give 126 × 190 =
        // 23940 pairs.
        for (int lead = 0x81; lead <= 0xfe; ++lead) {
            for (int trail = 0x40; trail <= 0xfe; ++trail) {
                if (trail == 0x7f)
                    continue;
                // The space after each pair keeps it from running into the next. It also makes the
                // expected count two code points per pair.
                bytes.append(char(lead)).append(char(trail)).append(' ');
                ++pairs;
            }
        }
        TextEncoding used;
        const QString text = decodeTaskText(bytes, &used);
        QCOMPARE(used, TextEncoding::Gb18030);
        // A few pairs stand for characters beyond the BMP, so count code points.
        QCOMPARE(text.toUcs4().size(), pairs * 2);
        // No lone surrogate means no pair was escaped as raw bytes.
        QVERIFY(!hasLoneSurrogate(text));
        QCOMPARE(encodeTaskText(text, used), bytes);
    }

    void roundTripsAnyBytes()
    {
        // The fixed seed makes the 65536 bytes the same on every run, so a failure can be
        // reproduced. Qt::Uninitialized skips zero-filling because every byte is written below.
        QRandomGenerator random(936);
        QByteArray bytes(1 << 16, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        TextEncoding used;
        const QString text = decodeTaskText(bytes, &used);
        QCOMPARE(used, TextEncoding::Gb18030);
        QCOMPARE(encodeTaskText(text, used), bytes);
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating any application object. The moc include is
// needed for the Q_OBJECT class defined in this .cpp file.
QTEST_APPLESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
