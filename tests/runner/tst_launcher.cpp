// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runner/launcher.h"
#include "support/files.h"
#include "support/need.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using Bytes = QList<QByteArray>;

// What a target does is decided before anything starts, and the decisions are tables of their
// own (tst_targetaction, tst_targetprobe). Here the launcher carries them out: each kind of
// decision reaches its program byte for byte, detached; a file the system refuses as a program
// opens as a document after all; ended children are reaped.

namespace {

// Every stub writes one record, named by its pid, into this folder: its own name and then its
// arguments, each ended by a NUL byte (no argument can hold one), so spaces, newlines and empty
// arguments all stay visible. A record appears whole (renamed into place) or not at all.
constexpr char logVariable[] = "TEMPOLY_STUB_LOG";

// The tools the stubs use, whatever PATH the test has given them.
constexpr char stubHeader[] = "#!/bin/sh\nPATH=/usr/bin:/bin\nf=\"$TEMPOLY_STUB_LOG/$$\"\n";

QByteArray recorder(const QByteArray &name)
{
    return QByteArray(stubHeader) + "{ printf '%s\\0' " + name
        + "; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$f.part\""
          " && mv \"$f.part\" \"$f\"\n";
}

// A program that tells what it was started with: its argument count, its folder, its own
// /proc stat line (session), its signal mask and ignored signals, and the descriptors that a
// child of it inherits (as ls shows them, with ls's own directory among them).
constexpr char programStub[]
    = "fds=$(ls -l /proc/self/fd)\n"
      "printf '%s\\0' program \"$#\" \"$(pwd -P)\" \"$(cat /proc/$$/stat)\""
      " \"$(grep -E '^Sig(Blk|Ign)' /proc/$$/status)\" \"$fds\""
      " > \"$f.part\" && mv \"$f.part\" \"$f\"\n";

constexpr mode_t executable = 0700;
constexpr mode_t plain = 0600;

// The children one launch started, and what it carried out: reaping happens only in the event
// loop, so the difference around one call is exactly what that call started.
QList<pid_t> launch(const QByteArray &target, TargetAction *done = nullptr)
{
    const QSet<pid_t> before = childProcesses();
    const TargetAction action = DesktopLauncher().launch(target);
    if (done)
        *done = action;
    return (childProcesses() - before).values();
}

// Looked at without reaping it: a child still to be reaped is waitable, a reaped one is not.
bool isReaped(pid_t pid)
{
    siginfo_t info = {};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1
        && errno == ECHILD;
}

bool isZombie(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// Sets PATH for as long as it lives.
class PathOverride
{
public:
    explicit PathOverride(const QByteArray &path)
        : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", path);
    }
    ~PathOverride() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

} // namespace

Q_DECLARE_METATYPE(TargetAction)

// Ends the test function when the launch did not start exactly one stub that wrote its record.
#define LAUNCH_ONE(...)                                                                            \
    do {                                                                                           \
        launchOne(__VA_ARGS__);                                                                    \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class TestLauncher : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_root; // m_dir, resolved
    QString m_log;
    QByteArray m_stubs; // x-www-browser and xdg-open (the argument recorder), the programs
    QByteArray m_gioRefused; // a gio that the system refuses, and xdg-open
    QByteArray m_work; // our current folder while the tests run
    QByteArray m_marker; // what a shell running a target's text would create
    QByteArray m_savedPath;
    QHash<QByteArray, QByteArray> m_savedEnvironment;
    QByteArray m_dataHome; // XDG_DATA_HOME
    QByteArray m_untrusted; // a desktop entry that the user does not trust
    QByteArray m_gioFolder; // where gio is, or empty
    QByteArray m_hostile; // a name with shell text, a newline and bytes that are no UTF-8
    int m_descriptorsAtStart = 0;

    // A desktop entry that starts the "app" stub with two arguments.
    QByteArray desktopEntry() const
    {
        return "[Desktop Entry]\nType=Application\nName=Stub\nExec=\"" + m_work
            + "/app stub\" \"one argument\" two\n";
    }

    // The stubs' finished records, by pid; one still being written ends in ".part".
    QStringList records() const
    {
        return QDir(m_log).entryList({ QStringLiteral("[0-9]*[0-9]") }, QDir::Files);
    }

    QByteArray dir(const QByteArray &name) const
    {
        const QByteArray path = m_root + '/' + name;
        if (!QDir().mkpath(QFile::decodeName(path)))
            qFatal("cannot create %s", path.constData());
        return path;
    }

    QString recordPath(pid_t pid) const { return m_log + QLatin1Char('/') + QString::number(pid); }

    Bytes record(pid_t pid) const
    {
        QFile file(recordPath(pid));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        Bytes fields = file.readAll().split('\0');
        fields.removeLast(); // after the last field's NUL
        return fields;
    }

    // Launches target, which must start exactly one stub, and waits for that stub's record.
    void launchOne(const QByteArray &target, Bytes &recorded, pid_t *started = nullptr,
        TargetAction *done = nullptr)
    {
        const QList<pid_t> pids = launch(target, done);
        QCOMPARE(pids.size(), 1);
        QTRY_VERIFY(QFile::exists(recordPath(pids.first())));
        recorded = record(pids.first());
        if (started)
            *started = pids.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
        m_descriptorsAtStart = openDescriptors();
        for (const char *name :
            { "PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS" })
            m_savedEnvironment.insert(name, qgetenv(name));
        m_savedPath = qgetenv("PATH");
        m_log = QFile::decodeName(dir("log"));
        qputenv(logVariable, QFile::encodeName(m_log));
        // The argument recorder writes its argv[0] too: what the decision gave it, byte for byte.
        qputenv("TEMPOLY_STUB_ARGV0", "1");
        // Run by a shell in our current folder, where the programs start, each "touch marker"
        // would create the marker.
        const QByteArray touch = "touch marker";
        m_hostile = "a; " + touch + " $(" + touch + ") `" + touch + "` | \"'*\n\xb1\xa8\xff";

        QFile recorderFile(qEnvironmentVariable("TEMPOLY_ARGV_RECORDER"));
        QVERIFY2(recorderFile.open(QIODevice::ReadOnly), "no argument recorder program");
        const QByteArray elf = recorderFile.readAll();

        m_stubs = dir("stubs");
        for (const QByteArray &name :
            { QByteArray("x-www-browser"), QByteArray("xdg-open"), "program " + m_hostile })
            writeBytes(m_stubs + '/' + name, elf, executable);
        m_gioRefused = dir("gio-refused");
        writeBytes(m_gioRefused + "/gio",
            "\x7f"
            "ELF no program",
            executable);
        writeBytes(m_gioRefused + "/xdg-open", elf, executable);

        m_work = dir("work");
        QVERIFY(QDir::setCurrent(QFile::decodeName(m_work)));
        m_marker = m_work + "/marker";
        dir("work/tools");
        writeBytes("tools/tempoly-program", QByteArray(stubHeader) + programStub, executable);
        writeBytes("document " + m_hostile, "notes", plain);
        QCOMPARE(::mkdir(("folder " + m_hostile).constData(), 0700), 0);
        // Files that claim to be programs and that the system refuses to start: an ELF header on
        // a shell's text, and a script whose interpreter may not run.
        writeBytes("refused-header",
            "\x7f"
            "ELF\n"
                + touch + "\n",
            executable);
        writeBytes("not-an-interpreter", QByteArray(stubHeader) + touch + "\n", plain);
        writeBytes("refused-interpreter", "#!" + m_work + "/not-an-interpreter\n", executable);

        // Where the menus read desktop entries, and the default text editor among them.
        m_dataHome = dir("data/home");
        const QByteArray dataDir = dir("data/system");
        qputenv("XDG_DATA_HOME", m_dataHome);
        qputenv("XDG_DATA_DIRS", dataDir);
        qputenv("XDG_CONFIG_HOME", dir("config/home"));
        qputenv("XDG_CONFIG_DIRS", dir("config/system"));
        writeBytes("app stub", recorder("app"), executable);
        writeBytes("trusted.desktop", desktopEntry(), executable);
        m_untrusted = m_work + "/untrusted.desktop";
        writeBytes(m_untrusted, desktopEntry(), plain);
        dir("data/system/applications");
        writeBytes(m_work + "/text a", recorder("a"), executable);
        writeBytes(dataDir + "/applications/a.desktop",
            "[Desktop Entry]\nType=Application\nName=Text\nExec=\"" + m_work + "/text a\" %f\n",
            plain);
        writeBytes(m_root + "/config/home/mimeapps.list",
            "[Default Applications]\ntext/plain=a.desktop\n", plain);

        const QString gio = QStandardPaths::findExecutable(
            QStringLiteral("gio"), QFile::decodeName(m_savedPath).split(QLatin1Char(':')));
        if (!gio.isEmpty())
            m_gioFolder = QFile::encodeName(QFileInfo(gio).path());
    }

    void init()
    {
        qputenv("PATH", m_stubs);
        QDir log(m_log);
        for (const QString &name : log.entryList(QDir::Files))
            log.remove(name);
        ::unlink(m_marker.constData());
    }

    void cleanupTestCase()
    {
        for (auto it = m_savedEnvironment.cbegin(); it != m_savedEnvironment.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        qunsetenv("TEMPOLY_STUB_ARGV0");
        // The names that are no UTF-8 would outlive the folder's own removal.
        ::unlink((m_stubs + "/program " + m_hostile).constData());
        ::unlink((m_work + "/document " + m_hostile).constData());
        ::rmdir((m_work + "/folder " + m_hostile).constData());
    }

    // Each kind of decision, carried out: the program the decision names starts with exactly
    // the decision's argv, whatever bytes it holds, and no shell reads any of it.
    void carriesOutTheDecision_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("a web address") << "http://x/ " + m_hostile << QByteArray("browser");
        QTest::newRow("a URI") << "x-tempoly:" + m_hostile << QByteArray("uri");
        QTest::newRow("a document") << "document " + m_hostile << QByteArray("document");
        QTest::newRow("a folder") << "folder " + m_hostile << QByteArray("folder");
        QTest::newRow("a program by its name on PATH")
            << "program " + m_hostile << QByteArray("program");
        QTest::newRow("a program by its path")
            << m_stubs + "/program " + m_hostile << QByteArray("program");
        QTest::newRow("a name of nothing") << "rem " + m_hostile << QByteArray("nothing");
    }

    void carriesOutTheDecision()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, kind);
        const TargetAction decided = decideTarget(target, SystemTargetProbe());
        QCOMPARE(kindWord(decided.kind), kind.constData());
        TargetAction done;
        const QList<pid_t> pids = launch(target, &done);
        QVERIFY(done == decided);
        if (decided.kind == TargetAction::Kind::Nothing) {
            QCOMPARE(pids, QList<pid_t>());
            return;
        }
        QCOMPARE(pids.size(), 1);
        QTRY_VERIFY(QFile::exists(recordPath(pids.first())));
        QCOMPARE(record(pids.first()), Bytes { "elf" } + decided.arguments);
        QVERIFY(!QFile::exists(QFile::decodeName(m_marker)));
    }

    // GLib's launcher takes a desktop entry from us: a trusted one starts its application with
    // the arguments of its Exec line, an untrusted one opens in the default text editor.
    void desktopEntriesStartThroughGio_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<Bytes>("started"); // the record of the application gio started
        QTest::newRow("a trusted entry")
            << m_work + "/trusted.desktop" << Bytes { "app", "one argument", "two" };
        QTest::newRow("an untrusted entry") << m_untrusted << Bytes { "a", m_untrusted };
    }

    void desktopEntriesStartThroughGio()
    {
        QFETCH(QByteArray, target);
        QFETCH(Bytes, started);
        TEMPOLY_NEED(!m_gioFolder.isEmpty(), "needs gio (libglib2.0-bin)");
        PathOverride pathOverride(m_stubs + ':' + m_gioFolder);
        const TargetAction decided = decideTarget(target, SystemTargetProbe());
        QCOMPARE(decided.program, m_gioFolder + "/gio");
        TargetAction done;
        const QList<pid_t> pids = launch(target, &done);
        QVERIFY(done == decided);
        QCOMPARE(pids.size(), 1);
        // gio ends once it started the application, whose record names another process.
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 20'000);
        QCOMPARE(record(records().constFirst().toInt()), started);
        QTRY_VERIFY(isReaped(pids.first()));
    }

    // The decision takes a file by its header; only the system, starting it, can tell. One it
    // refuses opens as a document after all, and a trusted entry that gio could not take goes on
    // as any other file; never through a shell, as exec would run a file without a header.
    void refusedProgramsOpenAsDocuments_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("decided"); // the kind first decided
        QTest::newRow("an ELF header on a shell's text (ENOEXEC)")
            << m_stubs << m_work + "/refused-header" << QByteArray("program");
        QTest::newRow("a script whose interpreter may not run (EACCES)")
            << m_stubs << m_work + "/refused-interpreter" << QByteArray("program");
        QTest::newRow("a trusted entry that gio could not take")
            << m_gioRefused << m_work + "/trusted.desktop" << QByteArray("desktop-entry");
    }

    void refusedProgramsOpenAsDocuments()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, decided);
        PathOverride pathOverride(path);
        const TargetAction first = decideTarget(target, SystemTargetProbe());
        QCOMPARE(kindWord(first.kind), decided.constData());
        const QByteArray absolute = target.startsWith('/') ? target : m_work + '/' + target;
        const TargetAction document { TargetAction::Kind::Document, target, path + "/xdg-open",
            { "xdg-open", absolute } };
        Bytes recorded;
        TargetAction done;
        LAUNCH_ONE(target, recorded, nullptr, &done);
        QCOMPARE(kindWord(done.kind), "document");
        QCOMPARE(done.program, document.program);
        QCOMPARE(done.arguments, document.arguments);
        QCOMPARE(recorded, Bytes { "elf" } + document.arguments);
        QVERIFY(!QFile::exists(QFile::decodeName(m_marker)));
    }

    // A program starts detached: a session of its own, in our current folder, with no signal
    // blocked or ignored and no descriptor of ours.
    void programsStartDetached()
    {
        // Descriptors a careless launch would pass on: open without close-on-exec.
        const QByteArray leakName = m_root + "/leaked";
        writeBytes(leakName, "", plain);
        const int leaked = ::open(leakName.constData(), O_RDONLY);
        QVERIFY(leaked >= 0);
        QCOMPARE(::dup2(leaked, 40), 40);
        // A blocked and an ignored signal: neither may reach the program.
        sigset_t blocked, savedMask;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR2);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &savedMask);
        const auto savedUsr1 = ::signal(SIGUSR1, SIG_IGN);

        Bytes recorded;
        pid_t pid = 0;
        launchOne("tools/tempoly-program", recorded, &pid);
        // Put back before any check can end the function.
        ::signal(SIGUSR1, savedUsr1);
        ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
        ::close(40);
        ::close(leaked);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(recorded.size(), 6);
        QCOMPARE(recorded[0], QByteArray("program"));
        QCOMPARE(recorded[1], QByteArray("0")); // no arguments
        QCOMPARE(recorded[2], m_work);

        // pid (comm) state ppid pgrp session ...
        const QByteArray stat = recorded[3];
        QCOMPARE(stat.left(stat.indexOf(' ')).toInt(), pid);
        const Bytes fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        QVERIFY(fields.size() > 3);
        QCOMPARE(fields[3].toInt(), pid); // a session of its own
        QVERIFY(fields[3].toInt() != ::getsid(0));

        bool ok = false;
        qulonglong blockedMask = 0, ignoredMask = 0;
        for (const QByteArray &line : recorded[4].split('\n')) {
            const qulonglong mask = line.mid(line.indexOf(':') + 1).trimmed().toULongLong(&ok, 16);
            QVERIFY2(ok, line.constData());
            (line.startsWith("SigBlk") ? blockedMask : ignoredMask) = mask;
        }
        QVERIFY(!(blockedMask & (1ULL << (SIGUSR2 - 1))));
        QVERIFY(!(ignoredMask & (1ULL << (SIGUSR1 - 1))));

        static const QRegularExpression entry(QStringLiteral(" (\\d+) -> (.*)$"));
        static const QRegularExpression lsOwn(QStringLiteral("^/proc/\\d+/fd$"));
        QList<int> inherited;
        for (const QByteArray &line : recorded[5].split('\n')) {
            const QRegularExpressionMatch match = entry.match(QString::fromLocal8Bit(line));
            if (match.hasMatch() && !lsOwn.match(match.captured(2)).hasMatch())
                inherited << match.captured(1).toInt();
        }
        std::sort(inherited.begin(), inherited.end());
        QVERIFY2(!inherited.isEmpty() && inherited.last() <= 2, recorded[5].constData());
    }

    void othersChildrenAreLeftAlone()
    {
        // A child of someone else that has ended and waits for its owner to reap it.
        char sh[] = "sh", dashC[] = "-c", script[] = "exit 7";
        char *argv[] = { sh, dashC, script, nullptr };
        pid_t other = 0;
        QCOMPARE(::posix_spawn(&other, "/bin/sh", nullptr, nullptr, argv, environ), 0);
        QTRY_VERIFY(isZombie(other));

        Bytes recorded;
        pid_t ours = 0;
        LAUNCH_ONE("mailto:someone@example.com", recorded, &ours);
        QTRY_VERIFY(isReaped(ours));

        int status = 0;
        QCOMPARE(::waitpid(other, &status, WNOHANG), other);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 7);
    }

    // An ended program is reaped, and the reaper holds a constant few descriptors. Many launches
    // in a row, every one reaped and none leaving a descriptor behind: tst_hygiene.
    void endedProgramsAreReaped()
    {
        Bytes recorded;
        pid_t first = 0;
        LAUNCH_ONE("mailto:first@example.com", recorded, &first);
        QTRY_VERIFY(isReaped(first));
        const int descriptors = openDescriptors();
        QVERIFY2(descriptors <= m_descriptorsAtStart + 2,
            qPrintable(
                QStringLiteral("%1 open, %2 at start").arg(descriptors).arg(m_descriptorsAtStart)));
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
