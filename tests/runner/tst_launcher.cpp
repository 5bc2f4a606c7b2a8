#include "runner/launcher.h"
#include "support/files.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.setPermissions(permissions))
        qFatal("cannot write %s", qPrintable(path));
}

constexpr QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner;

// Names in code page 936 (as older task files hold them) and in UTF-8 (as names on disk are):
// 记事本 (notepad), 报告 (report), 工具 (tools).
const QByteArray notepad936 = "\xbc\xc7\xca\xc2\xb1\xbe";
const QByteArray notepad = "\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac";
const QByteArray report936 = "\xb1\xa8\xb8\xe6";
const QByteArray report = "\xe6\x8a\xa5\xe5\x91\x8a";
const QByteArray tools936 = "\xb9\xa4\xbe\xdf";
const QByteArray tools = "\xe5\xb7\xa5\xe5\x85\xb7";

// The children one launch started: reaping happens only in the event loop, so the difference
// around one call is exactly what that call started.
QList<pid_t> launch(const QByteArray &target)
{
    const QSet<pid_t> before = childProcesses();
    LaunchTarget(target);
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
    QString m_log;
    QByteArray m_stubs; // every stub: the three browsers, xdg-open, the program
    QByteArray m_sensibleOnly; // sensible-browser and xdg-open
    QByteArray m_xdgOnly;
    QByteArray m_decoys; // an x-www-browser that cannot run, a folder named sensible-browser
    QByteArray m_empty;
    QByteArray m_work; // our current folder while the tests run
    QByteArray m_marker; // what a shell running a target's text would create
    QByteArray m_savedPath;
    int m_descriptorsAtStart = 0;

    QByteArray dir(const char *name)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        if (!QDir().mkpath(path))
            qFatal("cannot create %s", qPrintable(path));
        return QFile::encodeName(path);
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
    void launchOne(const QByteArray &target, Bytes &recorded, pid_t *started = nullptr)
    {
        const QList<pid_t> pids = launch(target);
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
        m_descriptorsAtStart = openDescriptors();
        m_savedPath = qgetenv("PATH");
        m_log = QFile::decodeName(dir("log"));
        qputenv(logVariable, QFile::encodeName(m_log));

        m_stubs = dir("stubs");
        for (const char *name : { "x-www-browser", "sensible-browser", "xdg-open" })
            writeFile(QFile::decodeName(m_stubs + '/' + name), recorder(name), executable);
        writeFile(QFile::decodeName(m_stubs + "/tempoly-program"),
            QByteArray(stubHeader) + programStub, executable);
        writeFile(QFile::decodeName(m_stubs + "/plain"), recorder("plain"), plain);

        m_sensibleOnly = dir("sensible-only");
        writeFile(QFile::decodeName(m_sensibleOnly + "/sensible-browser"),
            recorder("sensible-browser"), executable);
        writeFile(
            QFile::decodeName(m_sensibleOnly + "/xdg-open"), recorder("xdg-open"), executable);
        m_xdgOnly = dir("xdg-only");
        writeFile(QFile::decodeName(m_xdgOnly + "/xdg-open"), recorder("xdg-open"), executable);
        m_decoys = dir("decoys");
        writeFile(QFile::decodeName(m_decoys + "/x-www-browser"), recorder("x-www-browser"), plain);
        dir("decoys/sensible-browser");
        m_empty = dir("empty");

        m_work = dir("work");
        QVERIFY(QDir::setCurrent(QFile::decodeName(m_work)));
        m_work = QFile::encodeName(QDir::current().canonicalPath());
        writeFile(QStringLiteral("notes.txt"), "notes", plain);
        writeFile(QStringLiteral("-notes.txt"), "notes", plain);
        writeFile(QStringLiteral("a:b"), "notes", plain);
        QVERIFY(QDir().mkpath(QStringLiteral("tools")));
        writeFile(QStringLiteral("tools/tempoly-program"), QByteArray(stubHeader) + programStub,
            executable);
        writeFile(
            QStringLiteral("tempoly-program"), QByteArray(stubHeader) + programStub, executable);
        writeFile(QStringLiteral("sensible-browser"), recorder("sensible-browser"), executable);
        // Names in UTF-8 go through QFile; one that is no UTF-8 would not come back from
        // QFile::decodeName, so it is made with open().
        writeFile(QFile::decodeName(notepad + ".txt"), "notes", plain);
        writeFile(QFile::decodeName(report + ".txt"), "notes", plain);
        QVERIFY(QDir().mkpath(QFile::decodeName(tools)));
        writeFile(QFile::decodeName(tools + "/tool"), recorder("tool"), executable);
        const int legacy = ::open((report936 + ".txt").constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(legacy >= 0);
        ::close(legacy);

        m_marker = QFile::encodeName(m_dir.filePath(QStringLiteral("marker")));
    }

    void init()
    {
        qputenv("PATH", m_stubs);
        QDir log(m_log);
        for (const QString &name : log.entryList(QDir::Files))
            log.remove(name);
        QFile::remove(QFile::decodeName(m_marker));
    }

    void cleanupTestCase()
    {
        qputenv("PATH", m_savedPath);
        // The legacy-named file would outlive the folder's own removal.
        emptyFolder(QFile::encodeName(m_dir.path()));
    }

    void webAddressesGoToTheBrowser_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("upper case") << QByteArray("HTTP://EXAMPLE.COM/");
        QTest::newRow("lower case") << QByteArray("http://example.com/index.html");
        QTest::newRow("mixed case with a query") << QByteArray("hTtP://example.com/?a=1&b=2");
        QTest::newRow("nothing after the prefix") << QByteArray("http://");
        QTest::newRow("shell text after the prefix") << "http://x/ $(touch " + m_marker
                + ") `touch " + m_marker + "`; touch " + m_marker + " | \"' *";
        QTest::newRow("a newline and non-ASCII UTF-8")
            << QByteArray("http://x/\n\xe4\xbd\xa0\xf0\x9f\x98\x80");
    }

    void webAddressesGoToTheBrowser()
    {
        QFETCH(QByteArray, target);
        Bytes recorded;
        LAUNCH_ONE(target, recorded);
        QCOMPARE(recorded, Bytes({ "x-www-browser", target }));
        QVERIFY(!QFile::exists(QFile::decodeName(m_marker)));
    }

    void browserIsTheFirstFound_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("program");
        QTest::newRow("all three") << m_stubs << QByteArray("x-www-browser");
        QTest::newRow("x-www-browser in a later folder still comes first")
            << m_sensibleOnly + ':' + m_stubs << QByteArray("x-www-browser");
        QTest::newRow("sensible-browser and xdg-open")
            << m_sensibleOnly << QByteArray("sensible-browser");
        QTest::newRow("only xdg-open") << m_xdgOnly << QByteArray("xdg-open");
        QTest::newRow("a file that cannot run and a folder are passed over")
            << m_decoys + ':' + m_xdgOnly << QByteArray("xdg-open");
        QTest::newRow("an empty entry is the current folder")
            << ':' + m_xdgOnly << QByteArray("sensible-browser");
    }

    void browserIsTheFirstFound()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, program);
        PathOverride pathOverride(path);
        Bytes recorded;
        LAUNCH_ONE("Http://example.com/", recorded);
        QCOMPARE(recorded, Bytes({ program, "Http://example.com/" }));
    }

    void otherTargetsGoToXdgOpen_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("argument");
        const auto same = [](const QByteArray &target) {
            QTest::newRow(target.constData()) << target << target;
        };
        same("https://example.com/");
        same("HTTPS://EXAMPLE.COM/");
        same("http:/example.com/");
        same(" http://example.com/");
        same("mailto:someone@example.com");
        same("C:\\Tools\\app.exe -quiet");
        same("rem notepad.exe");
        same("-not-there");
        same("plain"); // on PATH, but not executable
        QTest::newRow("a program's path followed by an argument")
            << m_stubs + "/tempoly-program -quiet" << m_stubs + "/tempoly-program -quiet";
        QTest::newRow("a document by its absolute path")
            << m_work + "/notes.txt" << m_work + "/notes.txt";
        QTest::newRow("a document by its name") << QByteArray("notes.txt") << m_work + "/notes.txt";
        QTest::newRow("a document whose name begins with '-'")
            << QByteArray("-notes.txt") << m_work + "/-notes.txt";
        QTest::newRow("a document whose name looks like a URL")
            << QByteArray("a:b") << m_work + "/a:b";
        QTest::newRow("a folder") << QByteArray("tools") << m_work + "/tools";
        QTest::newRow("a folder by a relative path with a slash")
            << QByteArray("./tools/") << m_work + "/./tools/";
        QTest::newRow("a folder by its absolute path") << m_work + "/tools" << m_work + "/tools";
    }

    void otherTargetsGoToXdgOpen()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, argument);
        Bytes recorded;
        LAUNCH_ONE(target, recorded);
        QCOMPARE(recorded, Bytes({ "xdg-open", argument }));
    }

    // On a FAT or NTFS drive, and out of many zip files, every file has the execute bit: only
    // what the system can execute starts, everything else opens as a document.
    void executeBitFiles_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Bytes>("arrives"); // the record of the stub that the launch started

        QFile elf(qEnvironmentVariable("TEMPOLY_ARGV_RECORDER"));
        if (!elf.open(QIODevice::ReadOnly))
            qFatal("no argument recorder program");
        const QByteArray touch = "touch " + m_marker + "\n";
        QTest::newRow("text file") << QByteArray("x-notes.txt") << QByteArray("notes\r\n")
                                   << Bytes { "xdg-open", m_work + "/x-notes.txt" };
        QTest::newRow("PDF") << QByteArray("x-paper.pdf") << QByteArray("%PDF-1.4\n%\xe2\xe3\n")
                             << Bytes { "xdg-open", m_work + "/x-paper.pdf" };
        QTest::newRow("no extension, no magic")
            << QByteArray("x-data") << QByteArray("\x01\x02\x03 data")
            << Bytes { "xdg-open", m_work + "/x-data" };
        QTest::newRow("script without #!")
            << QByteArray("x-script.sh") << touch << Bytes { "xdg-open", m_work + "/x-script.sh" };
        QTest::newRow("ELF program") << QByteArray("x-program") << elf.readAll() << Bytes { "elf" };
        QTest::newRow("#! script")
            << QByteArray("x-hashbang") << recorder("script") << Bytes { "script" };
    }

    void executeBitFiles()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(Bytes, arrives);
        writeFile(QFile::decodeName(name), content, executable);
        Bytes recorded;
        LAUNCH_ONE(m_work + '/' + name, recorded);
        QCOMPARE(recorded, arrives);
        // Nothing ran the file's text through a shell.
        QVERIFY(!QFile::exists(QFile::decodeName(m_marker)));
    }

    // A desktop entry is this desktop's shortcut: it starts its application with the arguments
    // its Exec line gives, through GLib's launcher.
    void desktopEntriesStartTheirApplication()
    {
        const QString gio = QStandardPaths::findExecutable(
            QStringLiteral("gio"), QFile::decodeName(m_savedPath).split(QLatin1Char(':')));
        if (gio.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed");
        writeFile(QStringLiteral("app stub"), recorder("app"), executable);
        writeFile(QStringLiteral("editor.desktop"),
            "[Desktop Entry]\nType=Application\nName=Stub\nExec=\"" + m_work
                + "/app stub\" \"one argument\" two\n",
            plain);
        PathOverride pathOverride(m_stubs + ':' + QFile::encodeName(QFileInfo(gio).path()));
        const QList<pid_t> started = launch("editor.desktop");
        QCOMPARE(started.size(), 1);
        // gio ends once it started the application, whose record names another process.
        const auto records
            = [this] { return QDir(m_log).entryList({ "[0-9]*[0-9]" }, QDir::Files); };
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 20'000);
        const QString record = records().constFirst();
        QTRY_VERIFY(isReaped(started.first()));
        QCOMPARE(this->record(record.toInt()), Bytes({ "app", "one argument", "two" }));

        // A name that only looks like an entry goes to the opener as any missing file does.
        init();
        Bytes recorded;
        LAUNCH_ONE("missing.desktop", recorded);
        QCOMPARE(recorded, Bytes({ "xdg-open", "missing.desktop" }));
    }

    void targetsReachXdgOpenLiterally_data()
    {
        QTest::addColumn<QByteArray>("target");
        const QByteArray touch = "touch " + m_marker;
        QTest::newRow("spaces") << QByteArray("  two  spaces  ");
        QTest::newRow("both quote kinds") << "\"'" + touch + "'\"";
        QTest::newRow("semicolon") << "a; " + touch;
        QTest::newRow("pipe") << "a | " + touch;
        QTest::newRow("and") << "a && " + touch;
        QTest::newRow("command substitution") << "$(" + touch + ")";
        QTest::newRow("backticks") << "`" + touch + "`";
        QTest::newRow("glob") << QByteArray("*");
        QTest::newRow("leading dash") << QByteArray("--help");
        QTest::newRow("newline") << "a\n" + touch;
        QTest::newRow("non-ASCII UTF-8")
            << QByteArray("\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80.txt");
        QTest::newRow("10,000 bytes") << ("$(" + touch + ")" + QByteArray(10000, 'x')).first(10000);
    }

    void targetsReachXdgOpenLiterally()
    {
        QFETCH(QByteArray, target);
        Bytes recorded;
        LAUNCH_ONE(target, recorded);
        QCOMPARE(recorded, Bytes({ "xdg-open", target }));
        // A shell would have run the command before starting anything.
        QVERIFY(!QFile::exists(QFile::decodeName(m_marker)));
    }

    // Older task files hold their targets in code page 936, while names on disk and addresses
    // are UTF-8: such a target reaches its file, program or page in UTF-8, unless its bytes name
    // something as they stand.
    void legacyTargetsGoInUtf8_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<Bytes>("expected");
        QTest::newRow("a document named in UTF-8")
            << notepad936 + ".txt" << Bytes { "xdg-open", m_work + '/' + notepad + ".txt" };
        QTest::newRow("a legacy name on disk comes first")
            << report936 + ".txt" << Bytes { "xdg-open", m_work + '/' + report936 + ".txt" };
        QTest::newRow("a program in a folder named in UTF-8")
            << m_work + '/' + tools936 + "/tool" << Bytes { "tool" };
        QTest::newRow("a name of nothing") << report936 << Bytes { "xdg-open", report };
        QTest::newRow("bytes that are no character stay")
            << notepad936.first(2) + "\xff" << Bytes { "xdg-open", notepad.first(3) + "\xff" };
        QTest::newRow("a web address") << "http://example.com/" + report936
                                       << Bytes { "x-www-browser", "http://example.com/" + report };
    }

    void legacyTargetsGoInUtf8()
    {
        QFETCH(QByteArray, target);
        QFETCH(Bytes, expected);
        Bytes recorded;
        LAUNCH_ONE(target, recorded);
        QCOMPARE(recorded, expected);
    }

    void programsStartDetached_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("absolute path") << m_stubs + "/tempoly-program";
        QTest::newRow("relative path") << QByteArray("tools/tempoly-program");
        QTest::newRow("path from the current folder") << QByteArray("./tempoly-program");
        QTest::newRow("bare name on PATH") << QByteArray("tempoly-program");
    }

    void programsStartDetached()
    {
        QFETCH(QByteArray, target);

        // Descriptors a careless launch would pass on: open without close-on-exec.
        const QString leakName = m_dir.filePath(QStringLiteral("leaked"));
        writeFile(leakName, "", plain);
        const int leaked = ::open(QFile::encodeName(leakName).constData(), O_RDONLY);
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
        launchOne(target, recorded, &pid);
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

    void nothingIsLaunched_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("empty") << m_stubs << QByteArray("");
        QTest::newRow("NUL byte in a program's path")
            << m_stubs << m_stubs + "/tempoly-program" + '\0' + "x";
        QTest::newRow("NUL byte in a document's name") << m_stubs << QByteArray("notes.txt\0", 10);
        QTest::newRow("NUL byte in a web address")
            << m_stubs << QByteArray("http://example.com/\0x", 21);
        QTest::newRow("no xdg-open") << m_empty << QByteArray("mailto:someone@example.com");
        QTest::newRow("no xdg-open for a document") << m_decoys << QByteArray("notes.txt");
        QTest::newRow("no browser") << m_decoys << QByteArray("http://example.com/");
    }

    void nothingIsLaunched()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, target);
        PathOverride pathOverride(path);
        QCOMPARE(launch(target), QList<pid_t>());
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

    void endedProgramsAreReaped()
    {
        Bytes recorded;
        pid_t first = 0;
        LAUNCH_ONE("mailto:first@example.com", recorded, &first);
        QTRY_VERIFY(isReaped(first));
        const int descriptors = openDescriptors();
        // The reaper holds a constant few, whatever has been launched.
        QVERIFY2(descriptors <= m_descriptorsAtStart + 2,
            qPrintable(
                QStringLiteral("%1 open, %2 at start").arg(descriptors).arg(m_descriptorsAtStart)));

        QList<pid_t> pids;
        for (int i = 0; i < 200; ++i) {
            const QList<pid_t> started = launch("mailto:" + QByteArray::number(i) + "@example.com");
            QCOMPARE(started.size(), 1);
            pids << started.first();
        }
        const auto allReaped = [&pids] { return std::all_of(pids.begin(), pids.end(), isReaped); };
        QTRY_VERIFY_WITH_TIMEOUT(allReaped(), 30000);
        for (const pid_t pid : pids)
            QVERIFY(QFile::exists(recordPath(pid)));
        QCOMPARE(openDescriptors(), descriptors);
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
