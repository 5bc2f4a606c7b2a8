// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/visibletext.h"

#include <QTest>

namespace {

// Builds a QString straight from UTF-16 code units. Rows can then hold lone surrogates, such as {
// 'x', 0xdc9b }, which no string literal or UTF-8 decoding would produce.
QString utf16(std::initializer_list<char16_t> units)
{
    return QString(reinterpret_cast<const QChar *>(units.begin()), qsizetype(units.size()));
}

} // namespace

// Text from a file on its way to a terminal or a widget: nothing in it may act there.
class TestVisibleText : public QObject
{
    Q_OBJECT

private slots:
    void terminalText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("shown");

        QTest::newRow("plain ASCII, space and tilde")
            << QByteArray(" /usr/bin/x ~") << QByteArray(" /usr/bin/x ~");
        // The backslash is doubled, so a shown "\x1b" can only come from an escape and never from
        // the text itself (see the last row).
        QTest::newRow("the four escapes of old")
            << QByteArray("a\\b\tc\rd\ne") << QByteArray("a\\\\b\\tc\\rd\\ne");
        QTest::newRow("title: ESC ] 0 ; ... BEL")
            << QByteArray("\x1b]0;owned\x07") << QByteArray("\\x1b]0;owned\\x07");
        QTest::newRow("clear screen: ESC [ 2 J")
            << QByteArray("\x1b[2J/tmp") << QByteArray("\\x1b[2J/tmp");
        QTest::newRow("cursor up, erase line, back to column 1") << QByteArray(
            "\x1b[1A\x1b[2K\x1b[1Gnotes.txt") << QByteArray("\\x1b[1A\\x1b[2K\\x1b[1Gnotes.txt");
        QTest::newRow("backspace, VT, FF, SO, US") << QByteArray("\x01\x08\x0b\x0c\x0e\x1f")
                                                   << QByteArray("\\x01\\x08\\x0b\\x0c\\x0e\\x1f");
        QTest::newRow("DEL") << QByteArray("a\x7f") << QByteArray("a\\x7f");
        QTest::newRow("C1 CSI U+009B and U+0080, U+009F") << QByteArray("\xc2\x9b"
                                                                        "2J\xc2\x80\xc2\x9f")
                                                          << QByteArray("\\u009b2J\\u0080\\u009f");
        // U+00A0 and U+00FF sit just above the C1 range and check that its upper bound stops
        // there.
        QTest::newRow("U+00A0 and U+00FF are text")
            << QByteArray("\xc2\xa0\xc3\xbf") << QByteArray("\xc2\xa0\xc3\xbf");
        QTest::newRow("RLO U+202E")
            << QByteArray("a\xe2\x80\xaetxt.exe") << QByteArray("a\\u202etxt.exe");
        QTest::newRow("LRE to RLO, U+202A to U+202E")
            << QByteArray("\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad")
            << QByteArray("\\u202a\\u202b\\u202c\\u202d");
        QTest::newRow("isolates U+2066 to U+2069")
            << QByteArray("\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9")
            << QByteArray("\\u2066\\u2067\\u2068\\u2069");
        // Each of these sits just outside one of the two bidi ranges above, so the ranges end
        // exactly where the rows before say.
        QTest::newRow("their neighbours U+2029, U+202F, U+2065, U+206A are text")
            << QByteArray("\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa")
            << QByteArray("\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa");
        QTest::newRow("Chinese and an emoji stay")
            << QByteArray("\xe6\x97\xa5\xe5\xb8\xb8 \xf0\x9f\x98\x80")
            << QByteArray("\xe6\x97\xa5\xe5\xb8\xb8 \xf0\x9f\x98\x80");
        QTest::newRow("a byte-order mark is text") << QByteArray("\xef\xbb\xbf"
                                                                 "a")
                                                   << QByteArray("\xef\xbb\xbf"
                                                                 "a");
        QTest::newRow("a lone 0x9b byte") << QByteArray("x\x9b[2J") << QByteArray("x\\x9b[2J");
        // Once the whole input fails as UTF-8, no part of it is decoded, even a pair that alone
        // would be valid.
        QTest::newRow("code page 936 bytes, never decoded, not even D5 B3 that is UTF-8")
            << QByteArray("\xc8\xd5\xb3\xa3.lst") << QByteArray("\\xc8\\xd5\\xb3\\xa3.lst");
        QTest::newRow("one byte that is no UTF-8 makes all of them bytes")
            << QByteArray("\xe6\x97\xa5\xff") << QByteArray("\\xe6\\x97\\xa5\\xff");
        QTest::newRow("C1 CSI in a name that is not UTF-8")
            << QByteArray("\xc2\x9b\xff") << QByteArray("\\xc2\\x9b\\xff");
        // Outside UTF-8, ASCII still gets the same treatment: ESC as \x1b, the backslash doubled,
        // tab as \t, and letters unchanged.
        QTest::newRow("controls and a backslash in a name that is not UTF-8")
            << QByteArray("\x1b[2J\\\t\xff") << QByteArray("\\x1b[2J\\\\\\t\\xff");
        // Overlong forms, surrogates and code points above U+10FFFF count as invalid UTF-8, so
        // they take the byte fallback and hide nothing a lax decoder might find.
        QTest::newRow("overlong ESC: C0 9B, E0 80 9B")
            << QByteArray("\xc0\x9b\xe0\x80\x9b") << QByteArray("\\xc0\\x9b\\xe0\\x80\\x9b");
        QTest::newRow("a surrogate in UTF-8, ED A0 80")
            << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
        QTest::newRow("above U+10FFFF, F4 90 80 80")
            << QByteArray("\xf4\x90\x80\x80") << QByteArray("\\xf4\\x90\\x80\\x80");
        QTest::newRow("a cut-off character at the end")
            << QByteArray("a\xe2\x80") << QByteArray("a\\xe2\\x80");
        QTest::newRow("a backslash before x stays readable one way")
            << QByteArray("\\x1b") << QByteArray("\\\\x1b");
    }

    // Besides the exact comparison, it checks rules every output must keep. A row whose expected
    // bytes were themselves unsafe would fail here too.
    void terminalText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, shown);
        // The :: picks the free function rather than this slot of the same name. The
        // QByteArrayView overload is the one for raw file bytes.
        const QByteArray text = ::terminalText(QByteArrayView(bytes));
        QCOMPARE(text, shown);
        // Nothing in it acts on a terminal, whatever it expects: no byte below 0x20, no DEL, and
        // as UTF-8 no C1 character.
        QVERIFY(QByteArrayView(text).isValidUtf8());
        // char may be signed; the cast keeps UTF-8 bytes from 0x80 up from reading as negative and
        // failing the 0x20 test.
        for (const char c : text)
            QVERIFY(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        // Decoding to code points catches C1 and bidi characters, which a byte-by-byte check can't
        // see.
        for (const char32_t c : QString::fromUtf8(text).toUcs4())
            QVERIFY(!isActingCharacter(c));
    }

    // A QString input has two forms checked: visibleText for a widget, and terminalText through
    // its QStringView overload.
    void visibleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // in a widget
        QTest::addColumn<QByteArray>("terminal");

        // In a widget a backslash stays single; only the terminal form doubles it.
        QTest::newRow("a backslash")
            << QStringLiteral("C:\\Tools\\app.exe") << QStringLiteral("C:\\Tools\\app.exe")
            << QByteArray("C:\\\\Tools\\\\app.exe");
        QTest::newRow("ESC, BEL, tab, CR, LF")
            << QStringLiteral("\x1b]0;t\x07\t\r\n") << QStringLiteral("\\x1b]0;t\\x07\\t\\r\\n")
            << QByteArray("\\x1b]0;t\\x07\\t\\r\\n");
        QTest::newRow("DEL and C1 CSI")
            << utf16({ 'a', 0x7f, 0x9b, '2', 'J' }) << QStringLiteral("a\\x7f\\u009b2J")
            << QByteArray("a\\x7f\\u009b2J");
        QTest::newRow("RLO and an isolate")
            << utf16({ 0x202e, 't', 0x2067 }) << QStringLiteral("\\u202et\\u2067")
            << QByteArray("\\u202et\\u2067");
        // The low surrogates 0xDC9B and 0xDC0A carry the bytes 0x9B and 0x0A. They are shown as
        // those bytes: \x9b, and \n for LF.
        QTest::newRow("a byte of no character and a lone LF, as the text carries them")
            << utf16({ 'x', 0xdc9b, 0xdc0a, 'y' }) << QStringLiteral("x\\x9b\\ny")
            << QByteArray("x\\x9b\\ny");
        // A low surrogate that is half of a valid pair is not a carried byte. The pair stays one
        // character, and in the terminal form it becomes its four UTF-8 bytes.
        QTest::newRow("an emoji whose low half looks like a carried byte") << utf16(
            { 0xd83d, 0xdc80 }) << utf16({ 0xd83d, 0xdc80 }) << QByteArray("\xf0\x9f\x92\x80");
        QTest::newRow("Chinese") << QStringLiteral("日常") << QStringLiteral("日常")
                                 << QByteArray("\xe6\x97\xa5\xe5\xb8\xb8");
    }

    // Checking both forms from one row keeps the widget and terminal answers for the same text in
    // step.
    void visibleText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QByteArray, terminal);
        QCOMPARE(::visibleText(text), shown);
        QCOMPARE(::terminalText(QStringView(text)), terminal);
    }
};

// Runs on QCoreApplication, since nothing here needs a display.
QTEST_GUILESS_MAIN(TestVisibleText)
#include "tst_visibletext.moc"
