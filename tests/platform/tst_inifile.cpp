// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Literal bytes, NUL bytes included.
template<qsizetype N> QByteArray bytes(const char (&text)[N])
{
    // N counts the NUL that ends every string literal, so N - 1 keeps each byte of the text, NULs
    // inside it included, and drops only that last one; bytes("a\0b") is three bytes, where
    // QByteArray("a\0b") would stop after one.
    return QByteArray(text, N - 1);
}

// A file that is missing or cannot be opened reads as an empty array, so a comparison with the
// expected bytes fails and the test does not stop here.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Truncate makes shorter data replace longer data whole. On a failed check, QVERIFY and QCOMPARE
// return from this helper only; the failure is recorded and the caller goes on.
void store(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

} // namespace

// Every test function works on one file, m_path, in one temporary folder that lives as long as the
// test object.
class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before each test function and before each data row, so each starts without
    // test.ini; other names made in the folder, such as folder.ini, are not removed.
    void init();

    void readRules_data();
    void readRules();
    void readsDefaultWithoutFile();
    void longValuesComeBackCut();
    void readsTheFileEveryTime();

    void writeRules_data();
    void writeRules();
    void refusesWhatCannotBeOneLine_data();
    void refusesWhatCannotBeOneLine();
    void refusedWritesLeaveTheFile_data();
    void refusedWritesLeaveTheFile();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();

private:
    // The temporary folder and everything in it are removed when the test object goes; init checks
    // that it could be made.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestProfile::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("test.ini"));
    QFile::remove(m_path);
}

// Each row gives the file's bytes, the key asked for and the value expected back.
void TestProfile::readRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    // Every row reads section "Set" with the default "DEF".
    QTest::newRow("plain") << bytes("[Set]\r\nMin=1\r\n") << bytes("Min") << bytes("1");
    // Section and key names are compared without regard to case.
    QTest::newRow("names in any case") << bytes("[sET]\r\nmIN=1\r\n") << bytes("Min") << bytes("1");
    QTest::newRow("blanks around names and value")
        << bytes(" \t[ Set ]\t\r\n \tMin \t= \t7 x\t \r\n") << bytes("Min") << bytes("7 x");
    // Quotes are removed only when the first and the last byte are the same quote mark; the blanks
    // inside them stay.
    QTest::newRow("double quotes go")
        << bytes("[Set]\r\nLast=\" a b \"\r\n") << bytes("Last") << bytes(" a b ");
    QTest::newRow("single quotes go")
        << bytes("[Set]\r\nLast='x'\r\n") << bytes("Last") << bytes("x");
    QTest::newRow("quotes that differ stay")
        << bytes("[Set]\r\nLast=\"x'\r\n") << bytes("Last") << bytes("\"x'");
    // A single quote mark is both the first and the last byte, yet it stays, so removal needs at
    // least two bytes.
    QTest::newRow("a lone quote stays")
        << bytes("[Set]\r\nLast=\"\r\n") << bytes("Last") << bytes("\"");
    QTest::newRow("empty value") << bytes("[Set]\r\nMin=\r\n") << bytes("Min") << bytes("");
    QTest::newRow("inner '=' belongs to the value")
        << bytes("[Set]\r\nMin=a=b\r\n") << bytes("Min") << bytes("a=b");
    // The value's bytes come back undecoded, invalid UTF-8 included.
    QTest::newRow("value bytes as they are") << bytes("[Set]\r\nLast=\xe6\xaf\x8f\xff\r\n")
                                             << bytes("Last") << bytes("\xe6\xaf\x8f\xff");
    QTest::newRow("missing key") << bytes("[Set]\r\nMax=1\r\n") << bytes("Min") << bytes("DEF");
    QTest::newRow("missing section")
        << bytes("[Other]\r\nMin=1\r\n") << bytes("Min") << bytes("DEF");
    QTest::newRow("empty file") << bytes("") << bytes("Min") << bytes("DEF");
    // A key above the first header belongs to no section, so the default comes back.
    QTest::newRow("key before any section")
        << bytes("Min=1\r\n[Set]\r\n") << bytes("Min") << bytes("DEF");
    QTest::newRow("key of the next section")
        << bytes("[Set]\r\n[Other]\r\nMin=1\r\n") << bytes("Min") << bytes("DEF");
    QTest::newRow("first key wins")
        << bytes("[Set]\r\nMin=1\r\nMIN=2\r\n") << bytes("Min") << bytes("1");
    QTest::newRow("first section wins")
        << bytes("[Set]\r\nMin=1\r\n[set]\r\nMin=2\r\n") << bytes("Min") << bytes("1");
    // The search ends with the first matching section; a later section of the same name is not
    // looked at.
    QTest::newRow("only the first section counts")
        << bytes("[Set]\r\nA=1\r\n[Set]\r\nMin=2\r\n") << bytes("Min") << bytes("DEF");
    QTest::newRow("LF line breaks") << bytes("[Set]\nA=0\nMin=1\n") << bytes("Min") << bytes("1");
    // LF alone and CR alone both end a line, like CR LF.
    QTest::newRow("lone CR line breaks")
        << bytes("[Set]\rA=0\rMin=1\r") << bytes("Min") << bytes("1");
    QTest::newRow("no final line break") << bytes("[Set]\r\nMin=1") << bytes("Min") << bytes("1");
    QTest::newRow("comment is no key")
        << bytes("[Set]\r\n;Min=1\r\n") << bytes("Min") << bytes("DEF");
    QTest::newRow("line without '=' is no key")
        << bytes("[Set]\r\nMin\r\n") << bytes("Min") << bytes("DEF");
    QTest::newRow("unclosed bracket is no section")
        << bytes("[Set\r\nMin=1\r\n") << bytes("Min") << bytes("DEF");
    // Anything after the closing bracket is passed over.
    QTest::newRow("text behind the bracket")
        << bytes("[Set] ; options\r\nMin=1\r\n") << bytes("Min") << bytes("1");
    QTest::newRow("byte order mark")
        << bytes("\xEF\xBB\xBF[Set]\r\nMin=1\r\n") << bytes("Min") << bytes("1");
    // NULs, a line of junk with no '=' and a line with an empty name ("=9") are passed over, and
    // the key after them is still found.
    QTest::newRow("binary junk around")
        << bytes("\x00\xff[\x01\r\n[Set]\r\n\x00junk\x1a\r\n=9\r\nMin=3\r\n\x00\x00")
        << bytes("Min") << bytes("3");
    // An empty key is never matched, even against a line that starts with '='.
    QTest::newRow("empty key asked") << bytes("[Set]\r\n=1\r\n") << bytes("") << bytes("DEF");
}

// readIniValue takes the path as local 8-bit bytes, hence QFile::encodeName; every row asks
// section "Set" with the default "DEF".
void TestProfile::readRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    store(m_path, file);
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", key, "DEF"), expected);
}

// The default comes back for a missing file, for a folder in place of a file, and for a file below
// a missing folder.
void TestProfile::readsDefaultWithoutFile()
{
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", "Min", "DEF"), bytes("DEF"));
    QCOMPARE(readIniValue(QFile::encodeName(m_dir.path()), "Set", "Min", "DEF"), bytes("DEF"));
    QCOMPARE(readIniValue(QFile::encodeName(m_dir.filePath("no/such.ini")), "Set", "Min", "DEF"),
        bytes("DEF"));
}

// A 100000-byte value comes back as its first 2047 bytes, and the key on the next line is still
// found, so the rest of the long line is passed over and is not read as new lines.
void TestProfile::longValuesComeBackCut()
{
    const QByteArray value(100000, 'v');
    store(m_path, "[Set]\r\nLast=" + value + "\r\nMin=1\r\n");
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", "Last"), value.first(2047));
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", "Min"), bytes("1"));

    // The quotes go before the value is cut.
    store(m_path, "[Set]\r\nLast=\"q" + value + "\"\r\n");
    // The quotes go first, which leaves "q" and 100000 v's; the cut to 2047 then leaves "q" and
    // 2046 v's.
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", "Last"), 'q' + value.first(2046));

    // A value of exactly 2047 bytes comes back whole.
    store(m_path, "[Set]\r\nLast=" + value.first(2047) + "\r\n");
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", "Last"), value.first(2047));

    // A huge value can still be replaced.
    QVERIFY(writeIniValue(QFile::encodeName(m_path), "Set", "Last", "short"));
    QCOMPARE(contents(m_path), bytes("[Set]\r\nLast=short\r\n"));
}

// The file is read again on each call, so the second read sees the new value.
void TestProfile::readsTheFileEveryTime()
{
    store(m_path, "[Set]\r\nMin=1\r\n");
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", "Min"), bytes("1"));
    store(m_path, "[Set]\r\nMin=0\r\n");
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", "Min"), bytes("0"));
}

// A null array writes no file, while bytes("") writes an empty one: writeRules tells them apart
// with isNull, not isEmpty.
void TestProfile::writeRules_data()
{
    QTest::addColumn<QByteArray>("before"); // a null array: no file
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    // Every row writes into section "Set".
    QTest::newRow("missing file") << QByteArray() << bytes("Min") << bytes("1")
                                  << bytes("[Set]\r\nMin=1\r\n");
    QTest::newRow("empty file") << bytes("") << bytes("Min") << bytes("1")
                                << bytes("[Set]\r\nMin=1\r\n");
    QTest::newRow("value replaced in place")
        << bytes("[Set]\r\nMin=0\r\nTime=5\r\n") << bytes("Min") << bytes("1")
        << bytes("[Set]\r\nMin=1\r\nTime=5\r\n");
    // The replaced line becomes name=value, with the name spelled as the file has it. Blanks and
    // quotes are dropped, and a last line that had no break still has none.
    QTest::newRow("replaced line loses its blanks, keeps the file's name")
        << bytes("[Set]\r\n  mIN = \"0\" \r\nTime=5") << bytes("Min") << bytes("1")
        << bytes("[Set]\r\nmIN=1\r\nTime=5");
    // A comment counts as a non-blank line, so the new key goes after "; note"; the empty and
    // blank lines stay after it, in front of the next header.
    QTest::newRow("new key after the section's last non-blank line")
        << bytes("[Set]\r\nMin=1\r\n; note\r\n\r\n \t\r\n[Other]\r\nA=1\r\n") << bytes("Time")
        << bytes("5")
        << bytes("[Set]\r\nMin=1\r\n; note\r\nTime=5\r\n\r\n \t\r\n[Other]\r\nA=1\r\n");
    QTest::newRow("new key in an empty section")
        << bytes("[Set]\r\n\r\n[Other]\r\n") << bytes("Time") << bytes("5")
        << bytes("[Set]\r\nTime=5\r\n\r\n[Other]\r\n");
    // A break is first added to the last line, then the new line ends with CR LF.
    QTest::newRow("new key behind a last line without a break") << bytes(
        "[Set]\r\nMin=1") << bytes("Time") << bytes("5") << bytes("[Set]\r\nMin=1\r\nTime=5\r\n");
    QTest::newRow("new section at the end")
        << bytes("[Other]\r\nA=1\r\n\r\n") << bytes("Min") << bytes("1")
        << bytes("[Other]\r\nA=1\r\n\r\n[Set]\r\nMin=1\r\n");
    QTest::newRow("new section behind a last line without a break")
        << bytes("[Other]\r\nA=1") << bytes("Min") << bytes("1")
        << bytes("[Other]\r\nA=1\r\n[Set]\r\nMin=1\r\n");
    QTest::newRow("keys before any section are not the section's")
        << bytes("Min=0\r\n") << bytes("Min") << bytes("1") << bytes("Min=0\r\n[Set]\r\nMin=1\r\n");
    QTest::newRow("LF file gets LF lines") << bytes("[Set]\nMin=0\n") << bytes("Time") << bytes("5")
                                           << bytes("[Set]\nMin=0\nTime=5\n");
    // New lines take the file's break; here that is a lone CR, for the added break and for both
    // new lines.
    QTest::newRow("lone CR file gets CR lines")
        << bytes("[Other]\rA=1") << bytes("Min") << bytes("1")
        << bytes("[Other]\rA=1\r[Set]\rMin=1\r");
    // Only the replaced line's value changes; LF, CR and CR LF elsewhere stay as they are, and the
    // replaced line keeps its CR LF.
    QTest::newRow("every line keeps its own break")
        << bytes("[Set]\r\nA=1\nB=2\rMin=0\r\nC=3\n") << bytes("Min") << bytes("1")
        << bytes("[Set]\r\nA=1\nB=2\rMin=1\r\nC=3\n");
    // The key goes into the first "Set" section, after its last line, though a later "[SET]"
    // already holds Min.
    QTest::newRow("first of two sections")
        << bytes("[Set]\r\nA=1\r\n[SET]\r\nMin=0\r\n") << bytes("Min") << bytes("1")
        << bytes("[Set]\r\nA=1\r\nMin=1\r\n[SET]\r\nMin=0\r\n");
    QTest::newRow("first of two keys") << bytes("[Set]\r\nMin=0\r\nMin=0\r\n") << bytes("Min")
                                       << bytes("1") << bytes("[Set]\r\nMin=1\r\nMin=0\r\n");
    QTest::newRow("comment stays") << bytes("[Set]\r\n;Min=0\r\n") << bytes("Min") << bytes("1")
                                   << bytes("[Set]\r\n;Min=0\r\nMin=1\r\n");
    // Bytes the reader passes over are written back byte for byte.
    QTest::newRow("binary junk stays")
        << bytes("\x00\xff\r\n[Set]\r\n\x01junk\x00\r\nMin=0\r\n\x1a\xfe") << bytes("Min")
        << bytes("1") << bytes("\x00\xff\r\n[Set]\r\n\x01junk\x00\r\nMin=1\r\n\x1a\xfe");
    QTest::newRow("byte order mark stays")
        << bytes("\xEF\xBB\xBF[Set]\r\nMin=0\r\n") << bytes("Min") << bytes("1")
        << bytes("\xEF\xBB\xBF[Set]\r\nMin=1\r\n");
    QTest::newRow("empty value") << bytes("[Set]\r\nLast=x\r\n") << bytes("Last") << bytes("")
                                 << bytes("[Set]\r\nLast=\r\n");
    // Blanks at the ends are wrapped in double quotes, so that the reader's removal of quotes
    // gives them back.
    QTest::newRow("blanks at the ends are quoted")
        << QByteArray() << bytes("Last") << bytes(" a\t") << bytes("[Set]\r\nLast=\" a\t\"\r\n");
    // A value that starts and ends with the same quote mark gets another pair of double quotes;
    // the reader takes off only that outer pair.
    QTest::newRow("matching quotes are quoted")
        << QByteArray() << bytes("Last") << bytes("'a'") << bytes("[Set]\r\nLast=\"'a'\"\r\n");
    // A single quote mark is written bare, since the reader leaves a quote mark that has no match.
    QTest::newRow("one quote is not")
        << QByteArray() << bytes("Last") << bytes("\"a") << bytes("[Set]\r\nLast=\"a\r\n");
}

// Each row also reads the key back with the default "DEF", so the empty value must come back as ""
// and not as the default.
void TestProfile::writeRules()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        store(m_path, before);
    QVERIFY(writeIniValue(QFile::encodeName(m_path), "Set", key, value));
    QCOMPARE(contents(m_path), after);
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", key, "DEF"), value);
}

// Each row has a section, key or value that could not be written as one header line or one key
// line.
void TestProfile::refusesWhatCannotBeOneLine_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("CR LF in the value") << bytes("Set") << bytes("Last") << bytes("a\r\nMin=0");
    QTest::newRow("LF in the value") << bytes("Set") << bytes("Last") << bytes("a\nMin=0");
    QTest::newRow("CR in the value") << bytes("Set") << bytes("Last") << bytes("a\rMin=0");
    QTest::newRow("LF in the key") << bytes("Set") << bytes("a\nb") << bytes("1");
    QTest::newRow("'=' in the key") << bytes("Set") << bytes("a=b") << bytes("1");
    QTest::newRow("key like a section") << bytes("Set") << bytes("[a]") << bytes("1");
    QTest::newRow("key like a comment") << bytes("Set") << bytes(";a") << bytes("1");
    QTest::newRow("blank key") << bytes("Set") << bytes(" ") << bytes("1");
    QTest::newRow("']' in the section") << bytes("a]b") << bytes("Min") << bytes("1");
    QTest::newRow("CR in the section") << bytes("a\rb") << bytes("Min") << bytes("1");
    QTest::newRow("empty section") << bytes("") << bytes("Min") << bytes("1");
}

// A refused write must leave an existing file byte for byte, and must not make a file where none
// was.
void TestProfile::refusesWhatCannotBeOneLine()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    const QByteArray before = bytes("[Set]\r\nLast=x\r\n");
    store(m_path, before);
    QVERIFY(!writeIniValue(QFile::encodeName(m_path), section, key, value));
    QCOMPARE(contents(m_path), before);

    QFile::remove(m_path);
    QVERIFY(!writeIniValue(QFile::encodeName(m_path), section, key, value));
    QVERIFY(!QFile::exists(m_path));
}

void TestProfile::refusedWritesLeaveTheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << QStringLiteral("read-only");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("missing folder") << QStringLiteral("missing folder");
}

// The kinds are a file with no write permission, a folder at the file's name, and a file below a
// missing folder.
void TestProfile::refusedWritesLeaveTheFile()
{
    QFETCH(QString, kind);
    QString path = m_path;
    const QByteArray before = bytes("[Set]\r\nMin=0\r\n");
    if (kind == QLatin1String("read-only")) {
        store(path, before);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    } else if (kind == QLatin1String("folder")) {
        path = m_dir.filePath(QStringLiteral("folder.ini"));
        QVERIFY(QDir().mkpath(path));
    } else {
        path = m_dir.filePath(QStringLiteral("no/such.ini"));
    }
    QVERIFY(!writeIniValue(QFile::encodeName(path), "Set", "Min", "1"));
    if (kind == QLatin1String("read-only")) {
        // The file is compared before the owner gets write permission back.
        QCOMPARE(contents(path), before);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The writer makes no missing folders, so nothing appears at the path.
    if (kind == QLatin1String("missing folder"))
        QVERIFY(!QFileInfo::exists(path));
}

// Each value is written into "Set" and must read back unchanged.
void TestProfile::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QByteArray>("value");

    // Every byte value except CR and LF: 254 bytes, from NUL to 0xFF, with both quote marks, '=',
    // ';' and the brackets in it, well under the 2047-byte cut.
    QByteArray everyByte;
    for (int c = 0; c < 256; ++c) {
        if (c != '\r' && c != '\n')
            everyByte += static_cast<char>(c);
    }
    QTest::newRow("every byte but CR and LF") << everyByte;
    // By the write rules the value gets another pair of quotes, so a read that removes one pair
    // gives "quoted" with its quotes.
    QTest::newRow("quoted") << bytes("\"quoted\"");
    QTest::newRow("only quotes") << bytes("''");
    QTest::newRow("only blanks") << bytes("  ");
    // A value that looks like a header or a key line stays a value, since it follows the '='.
    QTest::newRow("section-like") << bytes("[Set]");
    QTest::newRow("key-like") << bytes("Min=1");
    QTest::newRow("Chinese") << bytes("\xe6\xaf\x8f\xe6\x97\xa5");
}

// "Other" also has a key "Last", so the write must change only the one in "Set" and leave "Min" as
// it was.
void TestProfile::valuesReadBackAsWritten()
{
    QFETCH(QByteArray, value);
    store(m_path, "[Set]\r\nMin=1\r\n[Other]\r\nLast=other\r\n");
    QVERIFY(writeIniValue(QFile::encodeName(m_path), "Set", "Last", value));
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", "Last"), value);
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Set", "Min"), bytes("1"));
    QCOMPARE(readIniValue(QFile::encodeName(m_path), "Other", "Last"), bytes("other"));
    // Written twice, the file does not change.
    const QByteArray once = contents(m_path);
    QVERIFY(writeIniValue(QFile::encodeName(m_path), "Set", "Last", value));
    QCOMPARE(contents(m_path), once);
}

QTEST_APPLESS_MAIN(TestProfile)
#include "tst_inifile.moc"
