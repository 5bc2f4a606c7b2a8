// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/error.h"
#include "storage/delay.h"
#include "storage/taskfile.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Delays = QList<qint32>;
using Targets = QList<QByteArray>;

namespace {

// The UTF-8 byte-order mark.
const QByteArray mark = QByteArrayLiteral("\xef\xbb\xbf");

// Far more than any machine's memory and swap, and still a size that the common file systems
// hold as a sparse file.
constexpr qint64 hugeSize = qint64(1) << 43;

// Makes an entry of a kind that is no regular file at path: "fifo", "socket", "null" and "zero"
// (links to those devices), "folder". Answers whether it is there.
bool makeEntry(const QString &path, const QString &kind)
{
    // POSIX calls such as mkfifo and bind take the path as bytes, so it is turned into the local
    // 8-bit file-name encoding once, up front.
    const QByteArray name = QFile::encodeName(path);
    // mkfifo makes a named pipe that only the owner may read and write; it answers nonzero, and so
    // false here, when anything already sits at the path.
    if (kind == QLatin1StringView("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    // mkpath also makes missing parent folders, and answers true when the folder is already there.
    if (kind == QLatin1StringView("folder"))
        return QDir().mkpath(path);
    // "null" and "zero" become symbolic links to the device of that name, so the entry is a link
    // whose target is a character device: kind "zero" links path to "/dev/zero".
    if (kind == QLatin1StringView("null") || kind == QLatin1StringView("zero"))
        return QFile::link(QStringLiteral("/dev/") + kind, path);
    // A Unix-domain socket shows up in the file system only once a socket is bound to the path.
    if (kind == QLatin1StringView("socket")) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // sun_path is a fixed array and must still hold the closing NUL, which the zeroed address
        // supplies; a name exactly as long as the array would leave no room for it, hence >= and
        // not >.
        if (size_t(name.size()) >= sizeof address.sun_path)
            return false;
        // Only the name's bytes are copied; the bytes behind them stay zero from the {}
        // initialisation and end the path.
        std::copy(name.begin(), name.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind is tried only when socket gave a descriptor; the && keeps it from running on -1.
        const bool bound = fd >= 0
            && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        // Closing the descriptor leaves the bound entry in the folder, so the socket file is still
        // there for the test to use.
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    // "huge" is a regular file: resize stretches it to hugeSize (2^43 bytes, 8 TiB) without
    // writing any data, so the file system can keep it sparse and it takes almost no disk.
    if (kind == QLatin1StringView("huge")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(hugeSize);
    }
    // Any other kind is unknown: nothing is made and the caller skips.
    return false;
}

} // namespace

// The byte rules of the task file, fed to the readers as small literal files.
class TestTaskFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes bytes to name inside the temporary folder, truncating any earlier file of that name,
    // so rows that reuse "task.lst" each start from exactly their own bytes; a fixture that cannot
    // be written stops the whole run with qFatal rather than testing a stale file.
    QString fixture(const QByteArray &bytes, const QString &name = QStringLiteral("task.lst"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture %s", qPrintable(path));
        // The bytes reach the file when file is closed by its destructor on return, before the
        // caller hands the path to a reader.
        file.write(bytes);
        return path;
    }

    // Reads a whole file back; one that cannot be opened reads as "<unreadable>", which no
    // expected content equals, so a comparison fails visibly instead of matching an empty file.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // The text of the Error that call throws, or "<no error>".
    static QString errorOf(const std::function<void()> &call)
    {
        // Only Error is caught; any other exception leaves errorOf and QTest reports it as a
        // failure of the test function.
        try {
            call();
        } catch (const Error &error) {
            return error.text();
        }
        // A call that returns normally yields this marker, so comparing with an error text shows
        // that nothing was thrown.
        return QStringLiteral("<no error>");
    }

private slots:
    // Every fixture lives in m_dir, made once for the whole class and removed with it; an invalid
    // folder fails here before any test writes into it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each row gives a file's bytes and the delays and targets the reader must find, delay i going
    // with target i.
    void readsItems_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Delays>("delays");
        QTest::addColumn<Targets>("targets");

        // 3 + 300 + 4 = 307 bytes, longer than 255.
        const QByteArray longTarget = "C:\\" + QByteArray(300, 'x') + ".exe";

        // An empty file holds no items at all.
        QTest::newRow("empty file") << QByteArray() << Delays {} << Targets {};
        QTest::newRow("one pair") << QByteArray("5\r\nnotepad\r\n") << Delays { 5 }
                                  << Targets { "notepad" };
        // A file that is only blank up to its end still yields one item, delay 0 and an empty
        // target, unlike blank lines followed by more items, which are skipped.
        QTest::newRow("only CR LF") << QByteArray("\r\n") << Delays { 0 } << Targets { "" };
        QTest::newRow("saved after loading: empty last line")
            << QByteArray("5\r\na\r\n\r\n") << Delays { 5, 0 } << Targets { "a", "" };
        // A delay whose target line is missing gets an empty target.
        QTest::newRow("last delay without its target")
            << QByteArray("5\r\na\r\n7\r\n") << Delays { 5, 7 } << Targets { "a", "" };
        QTest::newRow("last target without a break")
            << QByteArray("5\r\na\r\n7\r\nb") << Delays { 5, 7 } << Targets { "a", "b" };
        // Blanks with no break after them are one more item of delay 0 and an empty target.
        QTest::newRow("blanks at the end are one more item")
            << QByteArray("5\r\na\r\n \t ") << Delays { 5, 0 } << Targets { "a", "" };
        // Only the first token of a delay line is read; the token ends at the space and the rest
        // of the line is skipped.
        QTest::newRow("words after the number")
            << QByteArray("5 seconds\r\na\r\n") << Delays { 5 } << Targets { "a" };
        // In a file with CRs, "\n\x01" is one line; like the lines of spaces and tabs it holds
        // only bytes up to 0x20 and is skipped.
        QTest::newRow("blank lines between items")
            << QByteArray("5\r\na\r\n\r\n \t\r\n\n\x01\r\n7\r\nb\r\n") << Delays { 5, 7 }
            << Targets { "a", "b" };
        // Tab, 0x01, 0x1f and space in front of the number are all skipped, then "-3" is read.
        QTest::newRow("control bytes in front of the number")
            << QByteArray("\t\x01\x1f\x20-3\r\na\r\n") << Delays { -3 } << Targets { "a" };
        // Hex delays are 32-bit patterns read as signed: $FFFFFFFF gives -1, x1e gives 30.
        QTest::newRow("hex delay") << QByteArray("$FFFFFFFF\r\na\r\nx1e\r\nb\r\n")
                                   << Delays { -1, 30 } << Targets { "a", "b" };
        // Targets are not trimmed: the spaces and tab around the path stay.
        QTest::newRow("target kept exactly as written")
            << QByteArray("1\r\n  C:\\my tools\\a.exe  \t\r\n") << Delays { 1 }
            << Targets { "  C:\\my tools\\a.exe  \t" };
        // Bytes above 0x7f pass through as they are; the reader decodes nothing.
        QTest::newRow("target with high bytes")
            << QByteArray("1\r\n\xbc\xc7\xca\xc2\xb1\xbe\r\n") << Delays { 1 }
            << Targets { "\xbc\xc7\xca\xc2\xb1\xbe" };
        // No length limit on targets: the 307-byte target and the item after it are both read
        // whole.
        QTest::newRow("target longer than 255 bytes")
            << QByteArray("1\r\n" + longTarget + "\r\n2\r\nb\r\n") << Delays { 1, 2 }
            << Targets { longTarget, "b" };
        // Once the file holds a CR, a lone LF is just a byte of the target.
        QTest::newRow("lone LF does not end a line")
            << QByteArray("5\r\na\nb\r\n") << Delays { 5 } << Targets { "a\nb" };
        // With no CR anywhere, LF ends lines; the blank line between items is skipped and "10 s"
        // reads as 10.
        QTest::newRow("no CR: LF ends the lines")
            << QByteArray("5\nnotepad\n\n10 s\ncalc\n") << Delays { 5, 10 }
            << Targets { "notepad", "calc" };
        // The CR behind the Ctrl-Z is not part of the file, so the file counts as having no CR and
        // LF ends its lines.
        QTest::newRow("no CR before Ctrl-Z: LF ends the lines")
            << QByteArray("5\nnotepad\n\x1a\r\n") << Delays { 5 } << Targets { "notepad" };
        // One CR makes CR the only break: the first line runs from "5" to that CR, its rest after
        // "5" is skipped, and the target is an empty line at the end.
        QTest::newRow("one CR: no LF ends a line")
            << QByteArray("5\nnotepad\n10\ncalc\r\n") << Delays { 5 } << Targets { "" };
        // A byte-order mark at the very start is skipped before the first delay.
        QTest::newRow("byte-order mark not read") << mark + "5\r\na\r\n"
                                                  << Delays { 5 } << Targets { "a" };
        QTest::newRow("byte-order mark, no CR") << mark + "5\na\n"
                                                << Delays { 5 } << Targets { "a" };
        // A file of only the mark reads as empty: no item, unlike a lone CR LF.
        QTest::newRow("only a byte-order mark") << mark << Delays {} << Targets {};
        // Past the start the mark bytes are plain text and stay in the target.
        QTest::newRow("byte-order mark further on is text")
            << QByteArray("5\r\n" + mark + "a\r\n") << Delays { 5 } << Targets { mark + "a" };
        // The delay line "5 a\nb" runs up to its CR, so after 5 the reader skips " a\nb" and "t"
        // is the target.
        QTest::newRow("rest of the delay line skipped up to its CR")
            << QByteArray("5 a\nb\r\nt\r\n") << Delays { 5 } << Targets { "t" };
        // A CR with no LF after it ends a line as well.
        QTest::newRow("lone CR ends a line")
            << QByteArray("5\rfoo\r7\rbar") << Delays { 5, 7 } << Targets { "foo", "bar" };
        // A break takes one LF after its CR at most; the second LF starts the target "\na".
        QTest::newRow("only one LF belongs to the break")
            << QByteArray("5\r\n\na\r\n") << Delays { 5 } << Targets { "\na" };
        // Ctrl-Z is the end of the file: the item behind it is never read.
        QTest::newRow("Ctrl-Z after an item ends the file") << QByteArray("5\r\na\r\n\x1a"
                                                                          "7\r\nb\r\n")
                                                            << Delays { 5 } << Targets { "a" };
        // Ctrl-Z in a target cuts it to "ab" and ends reading, so "9"/"z" are lost.
        QTest::newRow("Ctrl-Z inside a target") << QByteArray("5\r\nab\x1a"
                                                              "cd\r\n9\r\nz\r\n")
                                                << Delays { 5 } << Targets { "ab" };
        // The delay 5 stands; the Ctrl-Z leaves its target empty.
        QTest::newRow("Ctrl-Z right behind the number")
            << QByteArray("5\x1a\r\na\r\n") << Delays { 5 } << Targets { "" };
        // Ctrl-Z first leaves nothing to read.
        QTest::newRow("Ctrl-Z first") << QByteArray("\x1a"
                                                    "5\r\na\r\n")
                                      << Delays {} << Targets {};
        // A blank line before Ctrl-Z counts as an item of delay 0 and an empty target, just as
        // blanks at the end of the file do.
        QTest::newRow("Ctrl-Z after blanks") << QByteArray("5\r\na\r\n \r\n\x1a"
                                                           "bad\r\n")
                                             << Delays { 5, 0 } << Targets { "a", "" };
        // Only the first 32 bytes form the token: 32 zeros read as 0 and "12345678" is skipped
        // with the rest of the line.
        QTest::newRow("32 zeros, then more digits")
            << QByteArray(QByteArray(32, '0') + "12345678\r\na\r\n") << Delays { 0 }
            << Targets { "a" };
        // 31 zeros and "7" fill the 32 bytes, giving 7; "junk more" lies past the cut and is
        // skipped, so it cannot spoil the number.
        QTest::newRow("token cut after 32 bytes, rest of the line skipped") << QByteArray(
            QByteArray(31, '0') + "7junk more\r\na\r\n") << Delays { 7 } << Targets { "a" };
    }

    // Every row here must read without a delay error; the counting pass is then checked only as an
    // upper bound.
    void readsItems()
    {
        QFETCH(QByteArray, file);
        QFETCH(Delays, delays);
        QFETCH(Targets, targets);
        const QString path = fixture(file);

        // The readers take paths as local 8-bit bytes, so every call encodes the QString path
        // first.
        const TaskItems read = readTaskItems(QFile::encodeName(path));
        QVERIFY(!read.invalidDelay);
        const qsizetype count = read.delays.size();
        QCOMPARE(read.delays, delays);
        QCOMPARE(read.targets, targets);
        // The counting pass never promises fewer items than the entry reader finds.
        QVERIFY2(countTaskItems(QFile::encodeName(path)) >= count,
            qPrintable(QString::number(countTaskItems(QFile::encodeName(path)))));
    }

    // The file holds two items, the second target cut to "cd" by the Ctrl-Z.
    void targetsStandAlone()
    {
        Targets targets = readTaskItems(QFile::encodeName(fixture("1\r\nab\r\n2\r\ncd\x1a"
                                                                  "ef\r\n")))
                              .targets;
        QCOMPARE(targets.size(), 2);
        // Each target is a string of its own, ended by a NUL like any other, whatever the
        // other targets or the file go through afterwards.
        for (const QByteArray &target : targets)
            QCOMPARE(qstrlen(target.constData()), size_t(target.size()));
        // data() and append detach the shared QByteArray, so each target changes alone; "ab"
        // becomes "abXYZ" and "cd" becomes "Qd" while the other stays as it was.
        targets[0].append("XYZ");
        targets[1].data()[0] = 'Q';
        QCOMPARE(targets, (Targets { "abXYZ", "Qd" }));
        // The copy shares its targets with the list; clearing the list and prepending to copy[1]
        // must leave "abXYZ" and give "PQd", so the copy outlives the list it came from.
        Targets copy = targets;
        targets.clear();
        copy[1].prepend("P");
        QCOMPARE(copy, (Targets { "abXYZ", "PQd" }));
    }

    // Rows whose delay token is invalid: reading stops there, keeping only the items before it.
    void badDelayStopsAfterTheItemsBefore_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Delays>("delays");
        QTest::addColumn<Targets>("targets");

        // "rem" is the token; it is no number, so not even the first item is read.
        QTest::newRow("a word") << QByteArray("rem 5\r\na\r\n") << Delays {} << Targets {};
        // "six" stops the read; the valid item "7"/"c" behind it is not reached.
        QTest::newRow("after one item")
            << QByteArray("5\r\na\r\nsix\r\nb\r\n7\r\nc\r\n") << Delays { 5 } << Targets { "a" };
        // Blank lines are skipped only in front of a delay: the blank line after 5 is its empty
        // target, which makes "C:\a.exe" the next delay line, and that is invalid.
        QTest::newRow("blank line between delay and target")
            << QByteArray("5\r\n\r\nC:\\a.exe\r\n") << Delays { 5 } << Targets { "" };
        // The first CR ends "5", the following CR LF ends an empty target, and "foo" then is read
        // as a delay.
        QTest::newRow("CR CR: the second CR starts an empty target")
            << QByteArray("5\r\r\nfoo\r\n") << Delays { 5 } << Targets { "" };
        // 2147483648 is one past the largest 32-bit int.
        QTest::newRow("out of range")
            << QByteArray("2147483648\r\na\r\n") << Delays {} << Targets {};
        // Cut at 32 bytes, the digits still overflow, unlike the 32 zeros that read as 0.
        QTest::newRow("40 digits whose first 32 overflow")
            << QByteArray("1\r\na\r\n1234567890123456789012345678901234567890\r\nb\r\n")
            << Delays { 1 } << Targets { "a" };
        // A sign may not stand before a hex prefix.
        QTest::newRow("sign before prefix")
            << QByteArray("-$10\r\na\r\n") << Delays {} << Targets {};
        // Only bytes up to 0x20 end a token, so the high bytes stay glued to 5 and spoil it.
        QTest::newRow("number glued to a high byte")
            << QByteArray("5\xa1\xa1\r\na\r\n") << Delays {} << Targets {};
        // Only one mark is skipped; the second is read as the start of the delay token.
        QTest::newRow("second byte-order mark") << mark + mark + "5\r\na\r\n"
                                                << Delays {} << Targets {};
        // The same as the blank-line row, in a file whose lines end in LF.
        QTest::newRow("no CR: blank line between delay and target")
            << QByteArray("5\n\nC:\\a.exe\n") << Delays { 5 } << Targets { "" };
    }

    // Each row needs a delay error with the exact text, and the items read before it.
    void badDelayStopsAfterTheItemsBefore()
    {
        QFETCH(QByteArray, file);
        QFETCH(Delays, delays);
        QFETCH(Targets, targets);
        const QString path = fixture(file);

        const TaskItems read = readTaskItems(QFile::encodeName(path));
        QVERIFY(read.invalidDelay);
        QCOMPARE(read.invalidDelay->text(), QStringLiteral("Invalid numeric input"));
        QCOMPARE(read.delays, delays);
        QCOMPARE(read.targets, targets);
    }

    // Each row gives a token, whether it is a valid delay and, if so, its value.
    void parsesDelayTokens_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint32>("value");

        QTest::newRow("5") << QByteArray("5") << true << 5;
        QTest::newRow("nine digits") << QByteArray("999999999") << true << 999999999;
        QTest::newRow("ten digits") << QByteArray("1000000000") << true << 1000000000;
        // Leading zeros are dropped, so ten digits may still be small.
        QTest::newRow("ten digits, leading zeros") << QByteArray("0000000001") << true << 1;
        // A single letter after the digits makes the whole token invalid.
        QTest::newRow("nine digits glued to a letter") << QByteArray("123456789a") << false << 0;
        QTest::newRow("+5") << QByteArray("+5") << true << 5;
        QTest::newRow("-3") << QByteArray("-3") << true << -3;
        QTest::newRow("-0") << QByteArray("-0") << true << 0;
        // A leading 0 does not mean octal.
        QTest::newRow("010 is decimal") << QByteArray("010") << true << 10;
        QTest::newRow("largest") << QByteArray("2147483647") << true << 2147483647;
        // Written as -2147483647 - 1 because 2147483648 alone does not fit an int literal.
        QTest::newRow("smallest") << QByteArray("-2147483648") << true << qint32(-2147483647 - 1);
        // Leading zeros do not count toward the limit: 22 bytes still give the largest value.
        QTest::newRow("largest with leading zeros")
            << QByteArray("0000000000002147483647") << true << 2147483647;
        QTest::newRow("32 zeros") << QByteArray(32, '0') << true << 0;
        // $, x, X, 0x and 0X all start hex, and hex digits may be upper or lower case.
        QTest::newRow("$1E") << QByteArray("$1E") << true << 30;
        QTest::newRow("x1e") << QByteArray("x1e") << true << 30;
        QTest::newRow("X1E") << QByteArray("X1E") << true << 30;
        QTest::newRow("0x1E") << QByteArray("0x1E") << true << 30;
        QTest::newRow("0X1E") << QByteArray("0X1E") << true << 30;
        // Hex is read as a 32-bit pattern: $FFFFFFFF gives -1 and $80000000 the smallest int.
        QTest::newRow("$FFFFFFFF is -1") << QByteArray("$FFFFFFFF") << true << -1;
        QTest::newRow("$80000000") << QByteArray("$80000000") << true << qint32(-2147483647 - 1);
        QTest::newRow("$7fffffff") << QByteArray("$7fffffff") << true << 2147483647;
        QTest::newRow("$0") << QByteArray("$0") << true << 0;
        // Zeros in front of eight hex digits are allowed; FFFFFFFE gives -2.
        QTest::newRow("hex zeros beyond eight digits")
            << QByteArray("0x0000000000FFFFFFFE") << true << -2;

        // One past either end of the 32-bit range is refused, as are 32 nines and nine hex digits.
        QTest::newRow("2147483648") << QByteArray("2147483648") << false << 0;
        QTest::newRow("-2147483649") << QByteArray("-2147483649") << false << 0;
        QTest::newRow("32 nines") << QByteArray(32, '9') << false << 0;
        QTest::newRow("nine hex digits") << QByteArray("$100000000") << false << 0;
        // An empty token, a lone sign or a lone prefix holds no digit.
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("+") << QByteArray("+") << false << 0;
        QTest::newRow("-") << QByteArray("-") << false << 0;
        QTest::newRow("$") << QByteArray("$") << false << 0;
        QTest::newRow("x") << QByteArray("x") << false << 0;
        QTest::newRow("0x") << QByteArray("0x") << false << 0;
        // A sign with a hex prefix, a prefix not at the start, a doubled prefix or sign, non-hex
        // letters, decimal letters, words, units and decimal points are all invalid.
        QTest::newRow("-$10") << QByteArray("-$10") << false << 0;
        QTest::newRow("+0x10") << QByteArray("+0x10") << false << 0;
        QTest::newRow("00x1") << QByteArray("00x1") << false << 0;
        QTest::newRow("$$1") << QByteArray("$$1") << false << 0;
        QTest::newRow("0x-1") << QByteArray("0x-1") << false << 0;
        QTest::newRow("$1G") << QByteArray("$1G") << false << 0;
        QTest::newRow("1E decimal") << QByteArray("1E") << false << 0;
        QTest::newRow("5s") << QByteArray("5s") << false << 0;
        QTest::newRow("rem") << QByteArray("rem") << false << 0;
        QTest::newRow("--5") << QByteArray("--5") << false << 0;
        QTest::newRow("1.5") << QByteArray("1.5") << false << 0;
        QTest::newRow("full-width digit")
            << QByteArray("\xa3\xb5") << false << 0; // "５" in code page 936
    }

    // Each token is checked twice: parsed on its own, then read from a file as a delay line.
    void parsesDelayTokens()
    {
        QFETCH(QByteArray, token);
        QFETCH(bool, valid);
        QFETCH(qint32, value);

        // parsed starts at 12345 so that a valid row must really write it; after an invalid token
        // its value is not checked.
        qint32 parsed = 12345;
        QCOMPARE(parseDelayToken(token, parsed), valid);
        if (valid)
            QCOMPARE(parsed, value);

        // Read from a file as a delay line, the token gives the same.
        if (token.isEmpty())
            return;
        // An empty token is left out: its file would start with a blank line, which the reader
        // skips, making "target" the delay line.
        const QString path = fixture(token + "\r\ntarget\r\n");
        const TaskItems read = readTaskItems(QFile::encodeName(path));
        // A valid token gives one item with its value; an invalid one gives no item and the error
        // text.
        if (valid) {
            QVERIFY(!read.invalidDelay);
            QCOMPARE(read.delays, Delays { value });
        } else {
            QVERIFY(read.invalidDelay);
            QCOMPARE(read.invalidDelay->text(), QStringLiteral("Invalid numeric input"));
            QCOMPARE(read.delays, Delays {});
        }
    }

    // countTaskItems answers half the number of lines, rounded up: blank lines count, as does an
    // unended last line.
    void countsLinePairs_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("count");

        // Empty file, no lines: 0; "\r\n" is one line, and rounded up that is 1.
        QTest::newRow("empty file") << QByteArray() << 0;
        QTest::newRow("only CR LF") << QByteArray("\r\n") << 1;
        QTest::newRow("one pair") << QByteArray("5\r\na\r\n") << 1;
        QTest::newRow("one pair and an empty line") << QByteArray("5\r\na\r\n\r\n") << 2;
        // "5", "a" and the unended "7" are three lines: 2.
        QTest::newRow("three lines, last unended") << QByteArray("5\r\na\r\n7") << 2;
        // Four blank lines count fully here: 2, where the reader would skip them.
        QTest::newRow("blank lines count") << QByteArray("\r\n\r\n\r\n\r\n") << 2;
        // Three lines ended by lone CRs: 2.
        QTest::newRow("lone CRs end lines") << QByteArray("a\rb\rc\r") << 2;
        QTest::newRow("no CR: LFs end lines") << QByteArray("5\na\n7\nb\n") << 2;
        QTest::newRow("no CR: last line unended") << QByteArray("5\na\n7") << 2;
        QTest::newRow("no CR: blank lines count") << QByteArray("\n\n\n") << 2;
        // The CR behind Ctrl-Z is ignored, so LF ends the four lines: 2.
        QTest::newRow("no CR before Ctrl-Z") << QByteArray("5\na\n7\nb\n\x1a\r") << 2;
        // With a CR in the file, "5\na\n7" is one line and "b\n" another: 1.
        QTest::newRow("one CR: lone LFs do not") << QByteArray("5\na\n7\r\nb\n") << 1;
        QTest::newRow("byte-order mark alone") << mark << 0;
        QTest::newRow("byte-order mark, then CR LF") << mark + "\r\n" << 1;
        // Two of the three mark bytes are no mark: they are one unended line, so 1.
        QTest::newRow("start of a byte-order mark is read") << mark.first(2) << 1;
        QTest::newRow("Ctrl-Z ends the file") << QByteArray("5\r\na\r\n\x1a"
                                                            "7\r\nb\r\n")
                                              << 1;
        // Ctrl-Z first ends the file before its CR LF: 0.
        QTest::newRow("Ctrl-Z first") << QByteArray("\x1a\r\n") << 0;
        // Large files: breaks and a Ctrl-Z past the first 64 KiB.
        QTest::newRow("CR LF at 64 KiB") << "5\r\n" + QByteArray(65536 - 4, 'a') + "\r" + "\n" << 1;
        // "5", the long line and "7" come before the Ctrl-Z: three lines, 2.
        QTest::newRow("Ctrl-Z past 64 KiB") << "5\r\n" + QByteArray(70000, 'a')
                + "\r\n7\r\n\x1a\r\n9\r\n" << 2;
        QTest::newRow("unended last line, long") << "5\r\n" + QByteArray(200000, 'a') << 1;
        // A million CRs end a million lines and "x" is one more: 1000001 lines, 500001.
        QTest::newRow("a million lines") << QByteArray(1000000, '\r') + "x" << 500001;
        QTest::newRow("no CR, past 64 KiB") << "5\n" + QByteArray(70000, 'a') + "\n7\nb" << 2;
        // Its only CR lies past 64 KiB and still makes LFs no breaks: one line, 1.
        QTest::newRow("a CR past 64 KiB only") << "5\na\n7\nb\n" + QByteArray(70000, 'a') + "\r\n"
                                               << 1;
        // The CR near the start makes the later LFs no breaks: "5" and the rest are two lines, 1.
        QTest::newRow("a CR before 64 KiB only") << "5\r" + QByteArray(70000, 'a') + "\n7\nb\n"
                                                 << 1;
    }

    // The count must match exactly here, while readsItems needs only that it is not smaller.
    void countsLinePairs()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        QCOMPARE(countTaskItems(QFile::encodeName(fixture(file))), count);
    }

    // Each row gives the file, the text already held, and that text once the file's lines are
    // appended to it.
    void loadsText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("empty file") << QByteArray() << QByteArray() << QByteArray();
        // CR LF pairs come through unchanged.
        QTest::newRow("pairs as written") << QByteArray("5\r\na\r\n6\r\nb\r\n") << QByteArray()
                                          << QByteArray("5\r\na\r\n6\r\nb\r\n");
        // Loading appends after the text already held and keeps that text.
        QTest::newRow("appends a file that needs no change") << QByteArray(
            "6\r\nb\r\n") << QByteArray("5\r\na\r\n") << QByteArray("5\r\na\r\n6\r\nb\r\n");
        // Lines that need no change are still cut at the Ctrl-Z.
        QTest::newRow("lines needing no change, then Ctrl-Z") << QByteArray(
            "5\r\na\r\n\x1a"
            "6\r\nb\r\n") << QByteArray() << QByteArray("5\r\na\r\n");
        QTest::newRow("appends to the text") << QByteArray("6\r\nb") << QByteArray("5\r\na\r\n")
                                             << QByteArray("5\r\na\r\n6\r\nb\r\n");
        // Empty lines are dropped wherever they stand.
        QTest::newRow("empty lines dropped")
            << QByteArray("\r\n5\r\n\r\n\r\na\r\n\r\n") << QByteArray() << QByteArray("5\r\na\r\n");
        // A file of only empty lines, the last ended by a lone CR, adds nothing.
        QTest::newRow("only empty lines")
            << QByteArray("\r\n\r\n\r") << QByteArray() << QByteArray();
        // A line of spaces is not empty and stays.
        QTest::newRow("a line of spaces stays")
            << QByteArray("5\r\n   \r\na\r\n") << QByteArray() << QByteArray("5\r\n   \r\na\r\n");
        // The last line gets a CR LF even if the file had none.
        QTest::newRow("last line gets its CR LF")
            << QByteArray("5\r\na") << QByteArray() << QByteArray("5\r\na\r\n");
        // Lone CRs turn into CR LF.
        QTest::newRow("lone CR becomes CR LF")
            << QByteArray("5\ra\r") << QByteArray() << QByteArray("5\r\na\r\n");
        // "5" ends at the first CR, then "\r\n" ends an empty line, which is dropped.
        QTest::newRow("CR CR LF: the empty line between goes")
            << QByteArray("5\r\r\na") << QByteArray() << QByteArray("5\r\na\r\n");
        // In a file with CRs, "5\na" is one line and "\n" is a line that is not empty, so it stays
        // and gets its CR LF.
        QTest::newRow("lone LF stays inside its line")
            << QByteArray("5\na\r\n\n") << QByteArray() << QByteArray("5\na\r\n\n\r\n");
        // Ctrl-Z cuts the line to "ab" and ends the text.
        QTest::newRow("Ctrl-Z ends the file") << QByteArray("5\r\nab\x1a"
                                                            "cd\r\n")
                                              << QByteArray() << QByteArray("5\r\nab\r\n");
        // With no CR, LF ends lines: the empty lines go, " a" keeps its space and "b" gets CR LF.
        QTest::newRow("no CR: LF ends the lines") << QByteArray(
            "\n5\n\n a\nb") << QByteArray("x\r\n") << QByteArray("x\r\n5\r\n a\r\nb\r\n");
        // A mark at the start stays at the start of the loaded text.
        QTest::newRow("byte-order mark kept in front") << mark + "5\r\na\r\n"
                                                       << QByteArray() << mark + "5\r\na\r\n";
        // The mark stays even when the lines behind it change: the empty line goes, CR becomes CR
        // LF, Ctrl-Z ends the text.
        QTest::newRow("byte-order mark kept, lines changed")
            << mark + "\r\n5\ra\x1a" << QByteArray() << mark + "5\r\na\r\n";
        QTest::newRow("byte-order mark kept, no CR")
            << mark + "5\na" << QByteArray() << mark + "5\r\na\r\n";
        // A file of only the mark loads as the mark alone.
        QTest::newRow("only a byte-order mark") << mark << QByteArray() << mark;
        // Saved, it begins the file and reads as the mark: it is the mark from the start.
        QTest::newRow("first line of the mark alone, behind empty lines")
            << "\r\r" + mark + "\r5\ra" << QByteArray("x\r\n") << "x\r\n" + mark + "5\r\na\r\n";
        // The mark's own line is not kept as a line: the mark goes straight in front of "5", so
        // the text still starts with it.
        QTest::newRow("first line of the mark alone, no CR")
            << "\n" + mark + "\n5" << QByteArray() << mark + "5\r\n";
        // After the dropped empty line, the line beginning with the mark is the first kept line.
        QTest::newRow("first line of the mark and more")
            << "\r" + mark + "5\ra" << QByteArray() << mark + "5\r\na\r\n";
    }

    // The loaded part is compared first, then checked to survive a save and a second load.
    void loadsText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);

        QByteArray text = before;
        loadTaskText(QFile::encodeName(fixture(file)), text);
        QCOMPARE(text, after);

        // Saved and loaded again, the text comes back as it was.
        const QByteArray loaded = text.sliced(before.size());
        // saved.lst is emptied for each row; the save adds a closing CR LF, which the second load
        // drops as an empty line, so "5\r\na\r\n" saves as "5\r\na\r\n\r\n" and loads back as
        // "5\r\na\r\n".
        const QByteArray saved
            = QFile::encodeName(fixture(QByteArray(), QStringLiteral("saved.lst")));
        saveTaskText(saved, loaded);
        QByteArray again;
        loadTaskText(saved, again);
        QCOMPARE(again, loaded);
    }

    // Each row gives a text and the exact file a save makes of it.
    void savesTextWithClosingBreak_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("file");

        // Even an empty text is saved as one CR LF.
        QTest::newRow("empty text") << QByteArray() << QByteArray("\r\n");
        QTest::newRow("text as the editor holds it")
            << QByteArray("5\r\na\r\n6\r\nb") << QByteArray("5\r\na\r\n6\r\nb\r\n");
        // A text already ending in CR LF gets another.
        QTest::newRow("text ending in CR LF")
            << QByteArray("5\r\na\r\n") << QByteArray("5\r\na\r\n\r\n");
        // NUL, Ctrl-Z, LF and 0xff are written as they are; the lengths are given because the NUL
        // would otherwise end the literal.
        QTest::newRow("bytes untouched")
            << QByteArray("\x00\x1a\n\xff", 4) << QByteArray("\x00\x1a\n\xff\r\n", 6);
    }

    // A save writes the text and one closing CR LF, no more and no less.
    void savesTextWithClosingBreak()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, file);

        // Over a longer file, which must not leave its tail behind.
        const QString path = fixture(QByteArray(1000, 'z'));
        // The 1000 'z' bytes are longer than any row's result, so any byte of them left over shows
        // up in the comparison.
        saveTaskText(QFile::encodeName(path), text);
        QCOMPARE(contents(path), file);
    }

    // Loading drops the empty line and ends "calc" with CR LF; saving adds one more CR LF, which
    // the reader then takes as an item of delay 0 and an empty target.
    void loadedTextSavedGivesAnEmptyLastItem()
    {
        const QString path = fixture("5\r\nnotepad\r\n\r\n10\r\ncalc");
        QByteArray text;
        loadTaskText(QFile::encodeName(path), text);
        saveTaskText(QFile::encodeName(path), text);
        QCOMPARE(contents(path), QByteArray("5\r\nnotepad\r\n10\r\ncalc\r\n\r\n"));

        const TaskItems read = readTaskItems(QFile::encodeName(path));
        QCOMPARE(read.delays, (Delays { 5, 10, 0 }));
        QCOMPARE(read.targets, (Targets { "notepad", "calc", "" }));
    }

    // A save makes a file that is not there yet, and over an existing one keeps its mode.
    void saveCreatesAndKeepsPermissions()
    {
        const QString created = m_dir.filePath(QStringLiteral("new.lst"));
        // QFile::remove simply fails if the file is not there, so the test starts without it
        // either way.
        QFile::remove(created);
        saveTaskText(QFile::encodeName(created), "1\r\na");
        QCOMPARE(contents(created), QByteArray("1\r\na\r\n"));

        const QString path = fixture("old\r\n", QStringLiteral("private.lst"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        saveTaskText(QFile::encodeName(path), "new");
        QCOMPARE(contents(path), QByteArray("new\r\n"));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        // Masking with 07777 keeps the permission bits and the setuid, setgid and sticky bits,
        // dropping the file type, so 0640 must come back exactly.
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }

    // A file nobody may write is refused with "File access denied" and keeps its bytes.
    void saveRefusesReadOnlyFile()
    {
        const QString path = fixture("5\r\nkeep\r\n", QStringLiteral("readonly.lst"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        QCOMPARE(errorOf([&] { saveTaskText(QFile::encodeName(path), "changed"); }),
            QStringLiteral("File access denied"));
        // Write permission is given back before the file is read again.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        QCOMPARE(contents(path), QByteArray("5\r\nkeep\r\n"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir.path())
                     .entryList({ QStringLiteral(".readonly*") }, QDir::Hidden | QDir::Files),
            QStringList());
    }

    // Saving into a folder that does not exist fails with "Invalid filename", not "File not
    // found".
    void saveIntoMissingFolder()
    {
        QCOMPARE(errorOf([&] {
            saveTaskText(QFile::encodeName(m_dir.filePath(QStringLiteral("none/a.lst"))), "x");
        }),
            QStringLiteral("Invalid filename"));
    }

    // Each row names an entry, what to make there and the error every reader must throw for it.
    void readersReportFileErrors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // what makeEntry makes there; empty: nothing
        QTest::addColumn<QString>("error");

        // A missing file and a missing folder give different error texts.
        QTest::newRow("missing file")
            << QStringLiteral("missing.lst") << QString() << QStringLiteral("File not found");
        QTest::newRow("missing folder") << QStringLiteral("none/missing.lst") << QString()
                                        << QStringLiteral("Invalid filename");
        QTest::newRow("a folder") << QStringLiteral("folder.lst") << QStringLiteral("folder")
                                  << QStringLiteral("File access denied");
        // Opening a FIFO would wait for a writer, reading /dev/zero never ends: refused unopened
        // as a folder is.
        QTest::newRow("a FIFO") << QStringLiteral("fifo.lst") << QStringLiteral("fifo")
                                << QStringLiteral("File access denied");
        QTest::newRow("a socket") << QStringLiteral("socket.lst") << QStringLiteral("socket")
                                  << QStringLiteral("File access denied");
        QTest::newRow("a link to /dev/null") << QStringLiteral("null.lst") << QStringLiteral("null")
                                             << QStringLiteral("File access denied");
        QTest::newRow("a link to /dev/zero") << QStringLiteral("zero.lst") << QStringLiteral("zero")
                                             << QStringLiteral("File access denied");
        // Refused from its size, before anything is allocated or read.
        QTest::newRow("a sparse file bigger than the memory") << QStringLiteral(
            "huge.lst") << QStringLiteral("huge") << QStringLiteral("Out of memory");
    }

    // All four readers must throw the same error for the entry and must leave the text they would
    // append to untouched.
    void readersReportFileErrors()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(name);
        // exists follows symbolic links, so a link already there is caught by isSymLink; making an
        // entry over anything already present would fail.
        if (!kind.isEmpty() && !QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            // makeEntry fails where the file system cannot hold such an entry, for example a
            // socket path too long for sun_path, and the row is skipped rather than failed.
            if (!makeEntry(path, kind))
                QSKIP("this file system cannot hold such an entry here");
        }

        // In a child that a reader stuck on a FIFO or a device cannot hold up for ever.
        const QByteArray outcome = inChild([&] {
            ::alarm(60);
            // text starts as "kept": a loadTaskText that throws must not have appended anything to
            // it.
            QByteArray text("kept");
            const QStringList errors {
                errorOf([&] { readTaskItems(QFile::encodeName(path)); }),
                errorOf([&] { countTaskItems(QFile::encodeName(path)); }),
                errorOf([&] { readTaskFile(QFile::encodeName(path)); }),
                errorOf([&] { loadTaskText(QFile::encodeName(path), text); }),
            };
            // With the missing file this gives four "File not found" texts, each followed by "|",
            // then "kept".
            return (errors.join(QLatin1Char('|')) + QLatin1Char('|')).toUtf8() + text;
        });
        // The expected outcome is built the same way from four copies of the row's error.
        QCOMPARE(outcome, (QStringList(4, error).join(QLatin1Char('|')) + "|kept").toUtf8());
        // No reader may have turned the entry into a regular file; only "huge" is one from the
        // start, and a missing entry stays missing.
        QVERIFY(kind.isEmpty() || kind == QLatin1StringView("huge") || !QFileInfo(path).isFile());
    }

    // A save over a folder, a FIFO or a socket must be refused.
    void saveRefusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a socket") << QStringLiteral("socket");
    }

    void saveRefusesWhatIsNoRegularFile()
    {
        // The new text renamed over the entry would replace it with a file.
        QFETCH(QString, kind);
        // One path per kind, such as "save-fifo.lst", so the rows do not meet.
        const QString path
            = m_dir.filePath(QStringLiteral("save-") + kind + QStringLiteral(".lst"));
        if (!QFileInfo::exists(path) && !makeEntry(path, kind))
            QSKIP("this file system cannot hold such an entry here");
        QCOMPARE(errorOf([&] { saveTaskText(QFile::encodeName(path), "1\r\nx"); }),
            QStringLiteral("File access denied"));
        // The entry is still there and still no regular file: the refused save replaced nothing.
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!QFileInfo(path).isFile());
    }
};

// QTEST_GUILESS_MAIN gives the test a main with a QCoreApplication, so it runs without any window
// system.
QTEST_GUILESS_MAIN(TestTaskFile)
#include "tst_taskfile.moc"
