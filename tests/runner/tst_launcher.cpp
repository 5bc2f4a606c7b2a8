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
    DesktopLauncher().launch(target);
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
    QByteArray m_sensibleAlone;
    QByteArray m_gnomeBrowser; // gnome-www-browser
    QByteArray m_xdgOnly;
    QByteArray m_decoys; // an x-www-browser that cannot run, a folder named sensible-browser
    QByteArray m_empty;
    QByteArray m_work; // our current folder while the tests run
    QByteArray m_marker; // what a shell running a target's text would create
    QByteArray m_savedPath;
    QByteArray m_savedHome, m_savedDataHome, m_savedDataDirs;
    QByteArray m_home;
    QByteArray m_dataHome; // XDG_DATA_HOME
    QByteArray m_dataDir; // the second folder of XDG_DATA_DIRS
    QByteArray m_configHome; // XDG_CONFIG_HOME
    QByteArray m_configDir; // XDG_CONFIG_DIRS
    QByteArray m_savedConfigHome, m_savedConfigDirs;
    QByteArray m_untrusted; // a desktop entry that the user does not trust
    QByteArray m_gioFolder; // where gio is, or empty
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
        m_sensibleAlone = dir("sensible-alone");
        writeFile(QFile::decodeName(m_sensibleAlone + "/sensible-browser"),
            recorder("sensible-browser"), executable);
        m_gnomeBrowser = dir("gnome-browser");
        writeFile(QFile::decodeName(m_gnomeBrowser + "/gnome-www-browser"),
            recorder("gnome-www-browser"), executable);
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

        // Targets written as users write them: trailing blanks, quotes, "~/".
        writeFile(QFile::decodeName(m_stubs + "/tool-stub"), recorder("tool-stub"), executable);
        writeFile(QStringLiteral("blank.txt "), "notes", plain);
        writeFile(QStringLiteral("blank.txt"), "notes", plain);
        writeFile(QStringLiteral("my notes.txt"), "notes", plain);
        writeFile(QStringLiteral("C:\\notes.txt"), "notes", plain);
        QVERIFY(QFile::link(QStringLiteral("nowhere"), QStringLiteral("dangling")));
        m_savedHome = qgetenv("HOME");
        m_home = dir("home");
        qputenv("HOME", m_home);
        for (const char *name : { "notes.txt", "my notes.txt" })
            writeFile(QFile::decodeName(m_home + '/' + name), "notes", plain);

        // Where the menus read desktop entries; a relative folder is none of theirs.
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        m_dataHome = dir("data/home");
        m_dataDir = dir("data/system");
        qputenv("XDG_DATA_HOME", m_dataHome);
        qputenv("XDG_DATA_DIRS", ".:" + m_dataDir);
        writeFile(QStringLiteral("app stub"), recorder("app"), executable);
        writeFile(QStringLiteral("trusted.desktop"), desktopEntry(), executable);

        // Text editors as the menus list them, each a stub recording its name and its file: "a"
        // and "vendor-c" in a system folder, "b" in the user's. The default for plain text is a.
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        m_savedConfigDirs = qgetenv("XDG_CONFIG_DIRS");
        m_configHome = dir("config/home");
        m_configDir = dir("config/system");
        qputenv("XDG_CONFIG_HOME", m_configHome);
        qputenv("XDG_CONFIG_DIRS", m_configDir);
        dir("data/system/applications/vendor");
        dir("data/home/applications");
        const std::pair<const char *, QByteArray> editors[]
            = { { "a", m_dataDir + "/applications/a.desktop" },
                  { "b", m_dataHome + "/applications/b.desktop" },
                  { "c", m_dataDir + "/applications/vendor/c.desktop" } };
        for (const auto &[name, entry] : editors) {
            const QByteArray stub = m_work + "/text " + name;
            writeFile(QFile::decodeName(stub), recorder(name), executable);
            writeFile(QFile::decodeName(entry),
                "[Desktop Entry]\nType=Application\nName=Text\nExec=\"" + stub + "\" %f\n", plain);
        }
        writeDefaultEditor();
        m_untrusted = m_work + "/untrusted.desktop";
        writeFile(QFile::decodeName(m_untrusted), desktopEntry(), plain);
        const QString gio = QStandardPaths::findExecutable(
            QStringLiteral("gio"), QFile::decodeName(m_savedPath).split(QLatin1Char(':')));
        if (!gio.isEmpty())
            m_gioFolder = QFile::encodeName(QFileInfo(gio).path());
    }

    void writeDefaultEditor()
    {
        writeFile(QFile::decodeName(m_configHome + "/mimeapps.list"),
            "[Default Applications]\ntext/plain=a.desktop\n", plain);
    }

    void init()
    {
        qputenv("PATH", m_stubs);
        for (const char *name : { "BROWSER", "GNOME_DESKTOP_SESSION_ID", "XDG_CURRENT_DESKTOP" })
            qunsetenv(name);
        QDir log(m_log);
        for (const QString &name : log.entryList(QDir::Files))
            log.remove(name);
        QFile::remove(QFile::decodeName(m_marker));
    }

    void cleanupTestCase()
    {
        qputenv("PATH", m_savedPath);
        qputenv("HOME", m_savedHome);
        qputenv("XDG_DATA_HOME", m_savedDataHome);
        qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        qputenv("XDG_CONFIG_DIRS", m_savedConfigDirs);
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

    // sensible-browser finds a browser only through $BROWSER or, in a GNOME session,
    // gnome-www-browser; where it cannot, the desktop's default browser is reached through
    // xdg-open.
    void browserIsTheFirstFound_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Bytes>("environment"); // NAME=value
        QTest::addColumn<QByteArray>("program");
        const Bytes none;
        const Bytes browser { "BROWSER=firefox" };
        const Bytes gnome { "GNOME_DESKTOP_SESSION_ID=this-is-deprecated" };
        QTest::newRow("all three") << m_stubs << none << QByteArray("x-www-browser");
        QTest::newRow("x-www-browser comes first, BROWSER set or not")
            << m_stubs << browser << QByteArray("x-www-browser");
        QTest::newRow("x-www-browser in a later folder still comes first")
            << m_sensibleOnly + ':' + m_stubs << browser << QByteArray("x-www-browser");
        QTest::newRow("sensible-browser with BROWSER set")
            << m_sensibleOnly << browser << QByteArray("sensible-browser");
        QTest::newRow("sensible-browser without BROWSER: xdg-open")
            << m_sensibleOnly << none << QByteArray("xdg-open");
        QTest::newRow("sensible-browser with BROWSER empty: xdg-open")
            << m_sensibleOnly << Bytes { "BROWSER=" } << QByteArray("xdg-open");
        QTest::newRow("sensible-browser with gnome-www-browser in a GNOME session")
            << m_gnomeBrowser + ':' + m_sensibleOnly << gnome << QByteArray("sensible-browser");
        QTest::newRow("gnome-www-browser outside a GNOME session: xdg-open")
            << m_gnomeBrowser + ':' + m_sensibleOnly << none << QByteArray("xdg-open");
        QTest::newRow("a GNOME session without gnome-www-browser: xdg-open")
            << m_sensibleOnly << gnome << QByteArray("xdg-open");
        QTest::newRow("only xdg-open") << m_xdgOnly << browser << QByteArray("xdg-open");
        QTest::newRow("a file that cannot run and a folder are passed over")
            << m_decoys + ':' + m_xdgOnly << browser << QByteArray("xdg-open");
        QTest::newRow("an empty entry is the current folder")
            << ':' + m_xdgOnly << browser << QByteArray("sensible-browser");
    }

    void browserIsTheFirstFound()
    {
        QFETCH(QByteArray, path);
        QFETCH(Bytes, environment);
        QFETCH(QByteArray, program);
        for (const QByteArray &setting : std::as_const(environment)) {
            const qsizetype equals = setting.indexOf('=');
            qputenv(setting.first(equals).constData(), setting.sliced(equals + 1));
        }
        PathOverride pathOverride(path);
        Bytes recorded;
        LAUNCH_ONE("Http://example.com/", recorded);
        QCOMPARE(recorded, Bytes({ program, "Http://example.com/" }));
    }

    // Only what exists and what begins with a URI scheme reaches the opener; a name of nothing
    // starts nothing (Xfce's opener would show an error box for each).
    void whatReachesTheOpener_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("argument"); // empty: nothing starts
        const auto same = [](const QByteArray &target) {
            QTest::newRow(target.constData()) << target << target;
        };
        const auto nothing = [](const QByteArray &target) {
            QTest::newRow(target.constData()) << target << QByteArray();
        };
        same("https://example.com/");
        same("HTTPS://EXAMPLE.COM/");
        same("http:/example.com/");
        same("mailto:someone@example.com");
        same("file:///no/such/file");
        same("ftp:x");
        same("ab:two letters are a scheme");
        same("a1+b-c.d:every character a scheme may hold");
        nothing("C:\\Tools\\app.exe -quiet");
        nothing("C:\\Tools\\app.exe");
        nothing("c:/tools/app.exe");
        nothing("rem notepad.exe");
        nothing("rem /usr/bin/xterm");
        nothing("-not-there");
        nothing("--help");
        nothing("missing.txt");
        nothing(" http://example.com/");
        nothing("1ab:a scheme begins with a letter");
        nothing("a_b:no underscore in a scheme");
        nothing(":no scheme");
        nothing("plain"); // on PATH, but not executable
        QTest::newRow("a program's path followed by an argument")
            << m_stubs + "/tempoly-program -quiet" << QByteArray();
        QTest::newRow("a document by its absolute path")
            << m_work + "/notes.txt" << m_work + "/notes.txt";
        QTest::newRow("a document by its name") << QByteArray("notes.txt") << m_work + "/notes.txt";
        QTest::newRow("a document whose name begins with '-'")
            << QByteArray("-notes.txt") << m_work + "/-notes.txt";
        QTest::newRow("a document whose name looks like a URL")
            << QByteArray("a:b") << m_work + "/a:b";
        QTest::newRow("a document whose name looks like a drive")
            << QByteArray("C:\\notes.txt") << m_work + "/C:\\notes.txt";
        QTest::newRow("a dangling link") << QByteArray("dangling") << m_work + "/dangling";
        QTest::newRow("a folder") << QByteArray("tools") << m_work + "/tools";
        QTest::newRow("a folder by a relative path with a slash")
            << QByteArray("./tools/") << m_work + "/./tools/";
        QTest::newRow("a folder by its absolute path") << m_work + "/tools" << m_work + "/tools";
    }

    void whatReachesTheOpener()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, argument);
        if (argument.isEmpty()) {
            QCOMPARE(launch(target), QList<pid_t>());
            return;
        }
        Bytes recorded;
        LAUNCH_ONE(target, recorded);
        QCOMPARE(recorded, Bytes({ "xdg-open", argument }));
    }

    // A target is one name as written; one that names nothing so is read again without its
    // trailing blanks, then without one pair of double quotes, then with "~/" as the home folder.
    void writtenTargetsAndWhatStarts_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<Bytes>("started"); // the stub's record; empty: nothing starts
        const QByteArray home = m_home;
        const auto opens = [](const QByteArray &path) { return Bytes { "xdg-open", path }; };
        QTest::newRow("a name that ends in a blank, as written")
            << QByteArray("blank.txt ") << opens(m_work + "/blank.txt ");
        QTest::newRow("two trailing blanks, one of them on disk")
            << QByteArray("blank.txt  ") << opens(m_work + "/blank.txt");
        QTest::newRow("trailing space and tab")
            << QByteArray("notes.txt \t ") << opens(m_work + "/notes.txt");
        QTest::newRow("a program on PATH with a trailing blank")
            << QByteArray("tool-stub ") << Bytes { "tool-stub" };
        QTest::newRow("a path with spaces in quotes")
            << QByteArray("\"my notes.txt\"") << opens(m_work + "/my notes.txt");
        QTest::newRow("a program's path in quotes")
            << '"' + m_stubs + "/tool-stub\"" << Bytes { "tool-stub" };
        QTest::newRow("quotes, then blanks")
            << QByteArray("\"notes.txt\" \t") << opens(m_work + "/notes.txt");
        QTest::newRow("a file in the home folder")
            << QByteArray("~/notes.txt") << opens(home + "/notes.txt");
        QTest::newRow("quotes, blanks and the home folder")
            << QByteArray("\"~/my notes.txt\"  ") << opens(home + "/my notes.txt");
        QTest::newRow("the home folder itself") << QByteArray("~/") << opens(home + '/');
        QTest::newRow("a desktop entry in quotes")
            << "\"" + m_work + "/trusted.desktop\"" << Bytes { "app", "one argument", "two" };
        QTest::newRow("rem line") << QByteArray("rem ~/notes.txt ") << Bytes();
        QTest::newRow("a blank in front") << QByteArray(" notes.txt") << Bytes();
        QTest::newRow("a blank inside the quotes") << QByteArray("\"notes.txt \"") << Bytes();
        QTest::newRow("single quotes") << QByteArray("'notes.txt'") << Bytes();
        QTest::newRow("one quote") << QByteArray("\"notes.txt") << Bytes();
        QTest::newRow("two pairs of quotes") << QByteArray("\"\"notes.txt\"\"") << Bytes();
        QTest::newRow("~ without a slash") << QByteArray("~") << Bytes();
        QTest::newRow("another user's home") << QByteArray("~root/notes.txt") << Bytes();
        QTest::newRow("a variable") << QByteArray("$HOME/notes.txt") << Bytes();
        QTest::newRow("a missing file in the home folder") << QByteArray("~/x.txt") << Bytes();
        QTest::newRow("a URI with a trailing blank stays as written")
            << QByteArray("mailto:someone@example.com ") << opens("mailto:someone@example.com ");
    }

    void writtenTargetsAndWhatStarts()
    {
        QFETCH(QByteArray, target);
        QFETCH(Bytes, started);
        if (target.endsWith(".desktop\"") && m_gioFolder.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed");
        PathOverride pathOverride(m_stubs + ':' + m_gioFolder);
        const QList<pid_t> pids = launch(target);
        if (started.isEmpty()) {
            QCOMPARE(pids, QList<pid_t>());
            return;
        }
        QCOMPARE(pids.size(), 1);
        // A desktop entry's application is started by gio, not by us.
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 20'000);
        QCOMPARE(record(records().constFirst().toInt()), started);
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

    // A desktop entry is this desktop's shortcut: one the user trusts starts its application with
    // the arguments its Exec line gives, through GLib's launcher; any other opens as a document.
    void desktopEntriesStartWhereTrusted_data()
    {
        QTest::addColumn<QByteArray>("entry"); // where the entry is written
        QTest::addColumn<QByteArray>("target"); // what is launched: the entry, or a way to it
        QTest::addColumn<bool>("executeBit");
        QTest::addColumn<bool>("starts"); // its application; otherwise the text editor opens it
        QTest::addColumn<bool>("unsetDataHome"); // XDG_DATA_HOME unset: ~/.local/share it is
        const QByteArray mine = m_dataHome + "/applications/entry.desktop";
        const QByteArray elsewhere = m_work + "/entry.desktop";
        QTest::newRow("without the execute bit")
            << elsewhere << elsewhere << false << false << false;
        QTest::newRow("with the execute bit") << elsewhere << elsewhere << true << true << false;
        QTest::newRow("by a relative path, with the execute bit")
            << elsewhere << QByteArray("entry.desktop") << true << true << false;
        QTest::newRow("in the user's applications folder")
            << mine << mine << false << true << false;
        QTest::newRow("in a folder below it")
            << m_dataHome + "/applications/sub/entry.desktop"
            << m_dataHome + "/applications/sub/entry.desktop" << false << true << false;
        QTest::newRow("in a system data folder's applications folder")
            << m_dataDir + "/applications/entry.desktop"
            << m_dataDir + "/applications/entry.desktop" << false << true << false;
        QTest::newRow("below a relative data folder")
            << m_work + "/applications/entry.desktop" << m_work + "/applications/entry.desktop"
            << false << false << false;
        QTest::newRow("in a data folder, not its applications folder")
            << m_dataHome + "/entry.desktop" << m_dataHome + "/entry.desktop" << false << false
            << false;
        QTest::newRow("reached through the applications folder by ..")
            << m_dataHome + "/entry.desktop" << m_dataHome + "/applications/../entry.desktop"
            << false << false << false;
        QTest::newRow("a link in the applications folder to an entry elsewhere")
            << elsewhere << m_dataHome + "/applications/link.desktop" << false << false << false;
        QTest::newRow("a link elsewhere to an entry in the applications folder")
            << mine << m_work + "/link.desktop" << false << true << false;
        QTest::newRow("as a file: URI, without the execute bit")
            << elsewhere << "file://" + elsewhere << false << false << false;
        QTest::newRow("as a file://localhost URI with escapes, with the execute bit")
            << elsewhere << "file://localhost" + m_work + "/%65ntry.desktop" << true << true
            << false;
        QTest::newRow("named in capitals, without the execute bit")
            << m_work + "/ENTRY.DESKTOP" << m_work + "/ENTRY.DESKTOP" << false << false << false;
        QTest::newRow("in ~/.local/share/applications, XDG_DATA_HOME unset")
            << m_home + "/.local/share/applications/entry.desktop"
            << m_home + "/.local/share/applications/entry.desktop" << false << true << true;
        QTest::newRow("in ~/.local/share/applications, XDG_DATA_HOME elsewhere")
            << m_home + "/.local/share/applications/entry.desktop"
            << m_home + "/.local/share/applications/entry.desktop" << false << false << false;
        QTest::newRow("in the user's applications folder, XDG_DATA_HOME unset")
            << mine << mine << false << false << true;
    }

    void desktopEntriesStartWhereTrusted()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, target);
        QFETCH(bool, executeBit);
        QFETCH(bool, starts);
        QFETCH(bool, unsetDataHome);
        if (unsetDataHome)
            qunsetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([this] { qputenv("XDG_DATA_HOME", m_dataHome); });
        if (m_gioFolder.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed");
        const QString entryName = QFile::decodeName(entry);
        QVERIFY(QDir().mkpath(QFileInfo(entryName).path()));
        writeFile(entryName, desktopEntry(), executeBit ? executable : plain);
        const QByteArray link = target.endsWith("/link.desktop") ? target : QByteArray();
        if (!link.isEmpty())
            QCOMPARE(::symlink(entry.constData(), link.constData()), 0);
        const auto removeAll = qScopeGuard([&] {
            QFile::remove(entryName);
            if (!link.isEmpty())
                QFile::remove(QFile::decodeName(link));
        });
        PathOverride pathOverride(m_stubs + ':' + m_gioFolder);
        const QList<pid_t> started = launch(target);
        QCOMPARE(started.size(), 1);
        // gio ends once it started the application, whose record names another process.
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 20'000);
        const Bytes recorded = record(records().constFirst().toInt());
        QTRY_VERIFY(isReaped(started.first()));
        if (starts)
            QCOMPARE(recorded, Bytes({ "app", "one argument", "two" }));
        else if (target.startsWith("file:"))
            QCOMPARE(recorded, Bytes({ "a", entry }));
        else // GLib hands over the path with ".." taken out.
            QCOMPARE(recorded,
                Bytes({ "a", QFile::encodeName(QDir::cleanPath(QFile::decodeName(target))) }));
    }

    // An entry the user does not trust opens in the default application for plain text, found
    // as the desktop finds it; never through an opener that would read it as an entry.
    void untrustedEntriesOpenInTheTextEditor_data()
    {
        QTest::addColumn<Bytes>("files"); // path, then content, for each list
        QTest::addColumn<QByteArray>("desktop"); // XDG_CURRENT_DESKTOP
        QTest::addColumn<QByteArray>("editor"); // the stub that opens the entry; empty: none
        const QByteArray user = m_configHome + "/mimeapps.list";
        const QByteArray system = m_configDir + "/mimeapps.list";
        const QByteArray userData = m_dataHome + "/applications/mimeapps.list";
        const QByteArray systemData = m_dataDir + "/applications/mimeapps.list";
        const QByteArray cache = m_dataDir + "/applications/mimeinfo.cache";
        const QByteArray defaults = "[Default Applications]\ntext/plain=";
        const QByteArray added = "[Added Associations]\ntext/plain=";
        QTest::newRow("the user's default")
            << Bytes { user, defaults + "b.desktop\n" } << QByteArray() << QByteArray("b");
        QTest::newRow("the first default that is installed")
            << Bytes { user, defaults + "missing.desktop;b.desktop;\n" } << QByteArray()
            << QByteArray("b");
        QTest::newRow("blanks and CR LF around the names") << Bytes { user,
            "[Default Applications]\r\n text/plain = missing.desktop ; b.desktop \r\n" }
                                                           << QByteArray() << QByteArray("b");
        QTest::newRow("the current desktop's list before the common one") << Bytes { user,
            defaults + "b.desktop\n", m_configHome + "/xfce-mimeapps.list",
            defaults + "a.desktop\n" } << QByteArray("X-Other:XFCE") << QByteArray("a");
        QTest::newRow("another desktop's list is passed over") << Bytes { user,
            defaults + "b.desktop\n", m_configHome + "/gnome-mimeapps.list",
            defaults + "a.desktop\n" } << QByteArray("XFCE") << QByteArray("b");
        QTest::newRow("the user's list before the system's")
            << Bytes { user, defaults + "b.desktop\n", system, defaults + "a.desktop\n" }
            << QByteArray() << QByteArray("b");
        QTest::newRow("a system default, in a vendor folder")
            << Bytes { system, defaults + "vendor-c.desktop\n" } << QByteArray() << QByteArray("c");
        QTest::newRow("the configuration's list before the applications folders'")
            << Bytes { userData, defaults + "a.desktop\n", system, defaults + "b.desktop\n" }
            << QByteArray() << QByteArray("b");
        QTest::newRow("a default in the user's applications folder")
            << Bytes { userData, defaults + "b.desktop\n" } << QByteArray() << QByteArray("b");
        QTest::newRow("any default before an added association")
            << Bytes { user, added + "a.desktop\n", systemData, defaults + "b.desktop\n" }
            << QByteArray() << QByteArray("b");
        QTest::newRow("an added association without a default")
            << Bytes { user, added + "b.desktop\n" } << QByteArray() << QByteArray("b");
        QTest::newRow("the cache when no list names one")
            << Bytes { cache, "[MIME Cache]\ntext/html=a.desktop;\ntext/plain=b.desktop;\n" }
            << QByteArray() << QByteArray("b");
        QTest::newRow("an association removed from the cache")
            << Bytes { cache, "[MIME Cache]\ntext/plain=b.desktop;a.desktop;\n", user,
                   "[Removed Associations]\ntext/plain=b.desktop\n" }
            << QByteArray() << QByteArray("a");
        QTest::newRow("no list") << Bytes {} << QByteArray() << QByteArray();
        QTest::newRow("a default for another type") << Bytes { user,
            "[Default Applications]\ntext/html=b.desktop\ntext/plainer=b.desktop\n" }
                                                    << QByteArray() << QByteArray();
        QTest::newRow("the type in another group")
            << Bytes { user, "[Other]\ntext/plain=b.desktop\n" } << QByteArray() << QByteArray();
        QTest::newRow("a default that is not installed")
            << Bytes { user, defaults + "missing.desktop\n" } << QByteArray() << QByteArray();
        QTest::newRow("a default named by the entry's own path")
            << Bytes { user, defaults + m_untrusted + "\n" } << QByteArray() << QByteArray();
    }

    void untrustedEntriesOpenInTheTextEditor()
    {
        QFETCH(Bytes, files);
        QFETCH(QByteArray, desktop);
        QFETCH(QByteArray, editor);
        if (m_gioFolder.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed");
        QFile::remove(QFile::decodeName(m_configHome + "/mimeapps.list"));
        const auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < files.size(); i += 2)
                QFile::remove(QFile::decodeName(files.at(i)));
            writeDefaultEditor();
        });
        for (qsizetype i = 0; i + 1 < files.size(); i += 2)
            writeFile(QFile::decodeName(files.at(i)), files.at(i + 1), plain);
        if (!desktop.isEmpty())
            qputenv("XDG_CURRENT_DESKTOP", desktop);
        PathOverride pathOverride(m_stubs + ':' + m_gioFolder);
        const QList<pid_t> started = launch(m_untrusted);
        if (editor.isEmpty()) {
            QCOMPARE(started, QList<pid_t>());
            return;
        }
        QCOMPARE(started.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 20'000);
        QCOMPARE(record(records().constFirst().toInt()), Bytes({ editor, m_untrusted }));
    }

    void aNameOfAnEntryOnlyIsNothing() { QCOMPARE(launch("missing.desktop"), QList<pid_t>()); }

    // A URI that names nothing goes to the opener as written, whatever it holds.
    void targetsReachXdgOpenLiterally_data()
    {
        QTest::addColumn<QByteArray>("target");
        const QByteArray touch = "touch " + m_marker;
        const QByteArray uri = "x-tempoly:";
        QTest::newRow("spaces") << uri + "  two  spaces  ";
        QTest::newRow("both quote kinds") << uri + "\"'" + touch + "'\"";
        QTest::newRow("semicolon") << uri + "a; " + touch;
        QTest::newRow("pipe") << uri + "a | " + touch;
        QTest::newRow("and") << uri + "a && " + touch;
        QTest::newRow("command substitution") << uri + "$(" + touch + ")";
        QTest::newRow("backticks") << uri + "`" + touch + "`";
        QTest::newRow("glob") << uri + "*";
        QTest::newRow("newline") << uri + "a\n" + touch;
        QTest::newRow("non-ASCII UTF-8")
            << uri + QByteArray("\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80.txt");
        QTest::newRow("10,000 bytes")
            << (uri + "$(" + touch + ")" + QByteArray(10000, 'x')).first(10000);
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
        QTest::newRow("a name of nothing") << report936 << Bytes();
        QTest::newRow("a URI") << "mailto:" + report936 << Bytes { "xdg-open", "mailto:" + report };
        QTest::newRow("bytes that are no character stay") << "x-tempoly:" + notepad936.first(2)
                + "\xff" << Bytes { "xdg-open", "x-tempoly:" + notepad.first(3) + "\xff" };
        QTest::newRow("in quotes with a trailing blank, named in UTF-8") << '"' + notepad936
                + ".txt\" " << Bytes { "xdg-open", m_work + '/' + notepad + ".txt" };
        QTest::newRow("in quotes with a trailing blank, a legacy name on disk") << '"' + report936
                + ".txt\" " << Bytes { "xdg-open", m_work + '/' + report936 + ".txt" };
        QTest::newRow("a web address") << "http://example.com/" + report936
                                       << Bytes { "x-www-browser", "http://example.com/" + report };
    }

    void legacyTargetsGoInUtf8()
    {
        QFETCH(QByteArray, target);
        QFETCH(Bytes, expected);
        if (expected.isEmpty()) {
            QCOMPARE(launch(target), QList<pid_t>());
            return;
        }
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
        QTest::newRow("a sensible-browser that finds no browser, and no xdg-open")
            << m_sensibleAlone << QByteArray("http://example.com/");
        QTest::newRow("an untrusted desktop entry without gio") << m_stubs << m_untrusted;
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
