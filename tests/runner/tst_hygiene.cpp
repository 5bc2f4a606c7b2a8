// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/timer.h"
#include "runner/launcher.h"
#include "runner/taskrun.h"
#include "storage/taskfile.h"
#include "support/faketimer.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using Bytes = QList<QByteArray>;

namespace {

// Every stub writes one record, named by its pid, into $TEMPOLY_STUB_LOG: its $0, its argument
// count and its arguments, each ended by a NUL byte, and then the descriptors that a child of it
// inherits (as "ls -l" shows them, ls's own directory among them). A record appears whole
// (renamed into place) or not at all.
constexpr char stub[] = "#!/bin/sh\nPATH=/usr/bin:/bin\nf=\"$TEMPOLY_STUB_LOG/$$\"\n"
                        "{ printf '%s\\0' \"$0\" \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\";"
                        " done; ls -l /proc/self/fd; } > \"$f.part\" && mv \"$f.part\" \"$f\"\n";

// Written by its bytes: a name that is not valid UTF-8 would not survive a QString.
void writeExecutable(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
        || ::close(fd) != 0)
        qFatal("cannot write %s", path.constData());
}

QStringList openDescriptors()
{
    QStringList fds;
    QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        fds << fd + QStringLiteral(" -> ") + QFile::symLinkTarget(dir.filePath(fd));
    return fds;
}

struct Record
{
    Bytes argv; // $0 and the arguments
    int argc = -1;
    QList<int> inherited; // descriptors a child of the stub had, ls's own aside
};

Record readRecord(const QString &path)
{
    Record record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return record;
    Bytes fields = file.readAll().split('\0');
    const QByteArray listing = fields.takeLast();
    if (fields.size() < 2)
        return record;
    record.argv << fields.takeFirst();
    record.argc = fields.takeFirst().toInt();
    record.argv << fields;
    static const QRegularExpression entry(QStringLiteral(" (\\d+) -> (.*)$"));
    static const QRegularExpression lsOwn(QStringLiteral("^/proc/\\d+/fd$"));
    for (const QByteArray &line : listing.split('\n')) {
        const QRegularExpressionMatch match = entry.match(QString::fromLocal8Bit(line));
        if (match.hasMatch() && !lsOwn.match(match.captured(2)).hasMatch())
            record.inherited << match.captured(1).toInt();
    }
    return record;
}

// Targets that a shell would take apart or act on. Each of them, run by a shell, would create
// the marker file.
// URIs, as only they reach the opener when they name nothing.
Bytes hostileTargets(const QByteArray &marker)
{
    const QByteArray touch = "touch " + marker;
    const QByteArray uri = "x-tempoly:";
    return {
        uri + "  two  spaces  ",
        uri + "\"'" + touch + "'\"",
        uri + "a; " + touch,
        uri + "a | " + touch,
        uri + "a && " + touch,
        uri + "$(" + touch + ")",
        uri + "`" + touch + "`",
        uri + "*",
        uri + "-" + touch,
        uri + "a\n" + touch,
        uri + "\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80.txt",
        (uri + "$(" + touch + ")" + QByteArray(10000, 'x')).first(10000),
    };
}

} // namespace

class TestHygiene : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_log;
    QString m_stubs;
    QByteArray m_marker;
    QByteArray m_savedPath;

    // The finished records; one still being written ends in ".part".
    QStringList records() const
    {
        QStringList names = QDir(m_log).entryList(QDir::Files);
        names.removeIf([](const QString &name) { return name.endsWith(QLatin1String(".part")); });
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedPath = qgetenv("PATH");
        m_log = m_dir.filePath(QStringLiteral("log"));
        m_stubs = m_dir.filePath(QStringLiteral("stubs"));
        QVERIFY(QDir().mkpath(m_log));
        QVERIFY(QDir().mkpath(m_stubs));
        qputenv("TEMPOLY_STUB_LOG", QFile::encodeName(m_log));
        qputenv("PATH", QFile::encodeName(m_stubs));
        writeExecutable(QFile::encodeName(m_stubs) + "/xdg-open", stub);
        writeExecutable(QFile::encodeName(m_stubs) + "/x-www-browser", stub);
        m_marker = QFile::encodeName(m_dir.filePath(QStringLiteral("marker")));
        // The launcher's reaper is made on the first launch and keeps its descriptors.
        DesktopLauncher().launch("mailto:first@example.com");
        QTRY_VERIFY(childProcesses().isEmpty());
        QTRY_COMPARE(records().size(), 1);
    }

    void init()
    {
        QDir log(m_log);
        for (const QString &name : log.entryList(QDir::Files))
            log.remove(name);
    }

    void cleanupTestCase() { qputenv("PATH", m_savedPath); }

    // A hundred items of one run, every hostile target among them, through the run's own
    // launcher: each reaches the opener literally with nothing of ours open, none starts a shell,
    // and afterwards no child is left and we hold exactly the descriptors we held before. The
    // test steps the run itself, as the timer's ticks would, instead of waiting a second per item.
    void hundredLaunchesThroughARun()
    {
        const Bytes hostile = hostileTargets(m_marker);
        constexpr int items = 100;
        QVERIFY(hostile.size() <= items / 4);
        Bytes targets;
        QByteArray file;
        for (int i = 0; i < items; ++i) {
            const QByteArray target = i % 4 == 0
                ? hostile[(i / 4) % hostile.size()]
                : (i % 4 == 1 ? "http://example.com/?item=" : "mailto:") + QByteArray::number(i)
                    + "@example.com";
            targets << target;
            file += "0\r\n" + target + "\r\n";
        }
        const QString path = m_dir.filePath(QStringLiteral("hundred.lst"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();

        const QStringList descriptors = openDescriptors();
        // The launches come one after another at once, on a clock that never moves.
        VirtualClock clock;
        FakeTimer timer(clock);
        DesktopLauncher launcher;
        TaskRun run(timer, launcher);
        int completed = 0;
        QObject::connect(&run, &TaskRun::finished, [&] { ++completed; });
        run.start(QFile::encodeName(path));
        QCOMPARE(run.itemCount(), items);
        for (int i = 0; i < items; ++i) {
            run.launchNextNow();
            // Let the reaper run now and then, as the event loop would between ticks.
            if (i % 25 == 24)
                QTRY_VERIFY_WITH_TIMEOUT(childProcesses().isEmpty(), 30000);
        }
        QCOMPARE(completed, 1);
        run.stop();
        QTRY_VERIFY_WITH_TIMEOUT(childProcesses().isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), items, 30000);
        QCOMPARE(openDescriptors(), descriptors);

        QMultiHash<QByteArray, Bytes> seen;
        for (const QString &name : records()) {
            const Record record = readRecord(m_log + QLatin1Char('/') + name);
            QCOMPARE(record.argc, 1);
            QVERIFY2(!record.inherited.isEmpty() && record.inherited.last() <= 2, qPrintable(name));
            seen.insert(record.argv.value(1), record.argv);
        }
        for (const QByteArray &target : targets) {
            const bool web = target.startsWith("http://");
            QVERIFY2(seen.contains(target), target.left(80).constData());
            const QByteArray program = seen.value(target).value(0);
            QVERIFY(program.endsWith(web ? "/x-www-browser" : "/xdg-open"));
        }
        QVERIFY(!QFile::exists(QFile::decodeName(m_marker)));
    }

    // A short run on the real timer from start to completion: every item launched, every child
    // reaped, nothing left open.
    void runOnTheRealTimer()
    {
        const QString path = m_dir.filePath(QStringLiteral("short.lst"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("0\r\nmailto:a@example.com\r\n1\r\nmailto:b@example.com\r\n");
        out.close();
        const QStringList descriptors = openDescriptors();
        SystemTimer timer;
        DesktopLauncher launcher;
        TaskRun run(timer, launcher);
        int completed = 0;
        QObject::connect(&run, &TaskRun::finished, [&] { ++completed; });
        run.start(QFile::encodeName(path));
        QTRY_COMPARE_WITH_TIMEOUT(completed, 1, 10000);
        QVERIFY(!timer.isEnabled());
        QTRY_VERIFY(childProcesses().isEmpty());
        QTRY_COMPARE(records().size(), 2);
        QCOMPARE(openDescriptors(), descriptors);
    }

    void programNamesStartLiterally_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("spaces") << QByteArray("  two  spaces  ");
        QTest::newRow("both quote kinds") << QByteArray("\"it's\"");
        QTest::newRow("semicolon") << QByteArray("a; touch marker");
        QTest::newRow("pipe") << QByteArray("a | touch marker");
        QTest::newRow("and") << QByteArray("a && touch marker");
        QTest::newRow("command substitution") << QByteArray("$(touch marker)");
        QTest::newRow("backticks") << QByteArray("`touch marker`");
        QTest::newRow("glob") << QByteArray("*");
        QTest::newRow("leading dash") << QByteArray("-rf");
        QTest::newRow("newline") << QByteArray("a\ntouch marker");
        QTest::newRow("non-ASCII bytes") << QByteArray("\xe4\xbd\xa0\xe5\xa5\xbd\xff\xfe");
    }

    // A program whose name holds shell syntax starts as that very program, by its path or by
    // its bare name on PATH, with no arguments and no shell in between.
    void programNamesStartLiterally()
    {
        QFETCH(QByteArray, name);
        const QByteArray program = QFile::encodeName(m_stubs) + '/' + name;
        writeExecutable(program, stub);
        // The current folder is where "touch marker" would create its file.
        const QString marker = QDir::current().filePath(QStringLiteral("marker"));
        for (const QByteArray &target : { program, name }) {
            init();
            DesktopLauncher().launch(target);
            QTRY_COMPARE(records().size(), 1);
            const Record record = readRecord(m_log + QLatin1Char('/') + records().first());
            QCOMPARE(record.argv, Bytes { program });
            QCOMPARE(record.argc, 0);
            QVERIFY(!QFile::exists(marker));
        }
        QTRY_VERIFY(childProcesses().isEmpty());
        ::unlink(program.constData());
    }
};

QTEST_GUILESS_MAIN(TestHygiene)
#include "tst_hygiene.moc"
