// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/targetprobe.h"
#include "support/fakeprobe.h"
#include "support/files.h"
#include "support/need.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// By its bytes too; the folder it is in is there already.
void makeFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0)
        qFatal("cannot create %s", path.constData());
}

// Sets or unsets an environment variable for as long as it lives.
class EnvironmentOverride
{
public:
    EnvironmentOverride(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_saved(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvironmentOverride()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_saved;
};

const std::optional<QByteArray> unset;

// 工具 (tools) in code page 936: a folder name that is no UTF-8.
const QByteArray tools936 = "\xb9\xa4\xbe\xdf";

} // namespace

Q_DECLARE_METATYPE(FakeProbe)

// The real probe asked directly, on files made for each question in a folder of the test's own.
// It reads the environment at each call, so each row sets what it needs.
class TestTargetProbe : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_root; // the test's folder, resolved
    QByteArray m_savedCurrent;

    QByteArray path(const QByteArray &name) const { return m_root + '/' + name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
        m_savedCurrent = QFile::encodeName(QDir::currentPath());
        QVERIFY(QDir::setCurrent(QFile::decodeName(m_root)));

        QFile elf(qEnvironmentVariable("TEMPOLY_ARGV_RECORDER"));
        QVERIFY2(elf.open(QIODevice::ReadOnly), "no argument recorder program");
        const QByteArray program = elf.readAll();
        const QByteArray script = "#!/bin/sh\nexit 0\n";

        // Files as a FAT drive or a zip file leaves them: the execute bit on everything.
        writeBytes(path("elf"), program, 0700);
        writeBytes(path("hashbang"), script, 0700);
        writeBytes(path("text"), "notes\r\n", 0700);
        writeBytes(path("paper.pdf"), "%PDF-1.4\n%\xe2\xe3\n", 0700);
        writeBytes(path("data"), "\x01\x02\x03 data", 0700);
        writeBytes(path("script.sh"), "touch marker\n", 0700);
        writeBytes(path("hash"), "#", 0700);
        writeBytes(path("elf-short"),
            "\x7f"
            "EL",
            0700);
        writeBytes(path("empty"), "", 0700);
        writeBytes(path("plain-hashbang"), script, 0600);
        writeBytes(path("plain-elf"), program, 0600);
        makeFolder(path("folder"));
        QCOMPARE(::symlink("elf", path("link").constData()), 0);
        QCOMPARE(::symlink("nowhere", path("dangling").constData()), 0);
        QCOMPARE(::symlink("folder", path("folder-link").constData()), 0);
        QCOMPARE(::symlink("loop", path("loop").constData()), 0);
        QCOMPARE(::mkfifo(path("fifo").constData(), 0700), 0);

        // Folders for the PATH search: "tool" is a program in a, b, 工具 and the root; in
        // "decoys" a file that cannot run and a folder take its name.
        for (const QByteArray &folder : { QByteArray("a"), QByteArray("b"), tools936 }) {
            makeFolder(path(folder));
            writeBytes(path(folder + "/tool"), script, 0700);
        }
        writeBytes(path("tool"), script, 0700);
        makeFolder(path("decoys"));
        makeFolder(path("decoys/tool"));
        writeBytes(path("decoys/other"), script, 0600);
        makeFolder(path("b/other"));
        writeBytes(path("a/other"), script, 0700);
        QCOMPARE(::symlink("../a/tool", path("decoys/linked").constData()), 0);
        makeFolder(path("browsers"));
        writeBytes(path("browsers/gnome-www-browser"), script, 0700);
        writeBytes(path("browsers/x-www-browser"), script, 0700);
        makeFolder(path("recorder"));
        writeBytes(path("recorder/web"),
            "#!/bin/sh\nprintf '%s\\n' \"$@\" >" + path("opened") + "\n", 0700);
        writeBytes(path("recorder/failing"), "#!/bin/sh\nexit 3\n", 0700);
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(QFile::decodeName(m_savedCurrent));
        // The folder named in code page 936 would outlive the folder's own removal.
        ::unlink(path(tools936 + "/tool").constData());
        ::rmdir(path(tools936).constData());
    }

    // Whether a name is there, what it leads to, and whether the system would start it as a
    // program: the execute bit (for us) on a regular file, and a header that the system executes.
    void programFiles_data()
    {
        using K = TargetProbe::Kind;
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("header");
        // How the run's tests tell the fake probe of the same name (support/fakeprobe.h).
        QTest::addColumn<FakeProbe>("fake");
        const auto row
            = [](const char *title, const char *name, bool exists, K kind, bool executable,
                  bool header, const std::function<void(FakeProbe &, const QByteArray &)> &tell) {
                  FakeProbe fake;
                  if (tell)
                      tell(fake, name);
                  QTest::newRow(title)
                      << QByteArray(name) << exists << int(kind) << executable << header << fake;
              };
        const auto program
            = [](FakeProbe &fake, const QByteArray &name) { fake.file(name, true, true); };
        const auto runnableData
            = [](FakeProbe &fake, const QByteArray &name) { fake.file(name, true); };
        const auto headerOnly
            = [](FakeProbe &fake, const QByteArray &name) { fake.file(name, false, true); };
        const auto folder = [](FakeProbe &fake, const QByteArray &name) { fake.folder(name); };
        row("ELF program", "elf", true, K::RegularFile, true, true, program);
        row("#! script", "hashbang", true, K::RegularFile, true, true, program);
        row("text file", "text", true, K::RegularFile, true, false, runnableData);
        row("PDF", "paper.pdf", true, K::RegularFile, true, false, runnableData);
        row("no extension, no magic", "data", true, K::RegularFile, true, false, runnableData);
        row("script without #!", "script.sh", true, K::RegularFile, true, false, runnableData);
        row("half of #!", "hash", true, K::RegularFile, true, false, runnableData);
        row("three bytes of an ELF header", "elf-short", true, K::RegularFile, true, false,
            runnableData);
        row("an empty file", "empty", true, K::RegularFile, true, false, runnableData);
        row("#! without the execute bit", "plain-hashbang", true, K::RegularFile, false, true,
            headerOnly);
        row("ELF without the execute bit", "plain-elf", true, K::RegularFile, false, true,
            headerOnly);
        row("a link to a program", "link", true, K::RegularFile, true, true, program);
        row("a dangling link", "dangling", true, K::Missing, false, true,
            [](FakeProbe &fake, const QByteArray &name) { fake.danglingLink(name); });
        row("a link loop", "loop", true, K::Missing, false, true,
            [](FakeProbe &fake, const QByteArray &name) { fake.danglingLink(name); });
        row("a folder", "folder", true, K::Folder, false, true, folder);
        row("a link to a folder", "folder-link", true, K::Folder, false, true, folder);
        row("a FIFO", "fifo", true, K::Other, false, false,
            [](FakeProbe &fake, const QByteArray &name) { fake.special(name); });
        row("nothing there", "missing", false, K::Missing, false, true, {});
        row("a name below a file", "text/x", false, K::Missing, false, true, {});
        row("by its absolute path", "/bin/sh", true, K::RegularFile, true, true, program);
        row("a relative path from the current folder", "./elf", true, K::RegularFile, true, true,
            program);
    }

    void programFiles()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, exists);
        QFETCH(int, kind);
        QFETCH(bool, executable);
        QFETCH(bool, header);
        const SystemTargetProbe probe;
        QCOMPARE(probe.exists(name), exists);
        QCOMPARE(int(probe.kind(name)), kind);
        QCOMPARE(probe.isExecutableFile(name), executable);
        // What cannot be opened and read (a dangling link, a folder) is the system's to tell: it
        // counts as a program header.
        QCOMPARE(probe.hasProgramHeader(name), header);

        // The fake answers as the real probe does; its program header is asked for of regular
        // files alone, as the decision asks.
        QFETCH(FakeProbe, fake);
        QCOMPARE(fake.exists(name), exists);
        QCOMPARE(int(fake.kind(name)), kind);
        QCOMPARE(fake.isExecutableFile(name), executable);
        if (kind == int(TargetProbe::Kind::RegularFile))
            QCOMPARE(fake.hasProgramHeader(name), header);
    }

    // The program called name on PATH as exec would find it: the first folder that holds a regular
    // file we may execute under that name; an empty entry is the current folder, a relative one
    // stays relative, and PATH unset is /bin:/usr/bin.
    void findProgram_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("searchPath"); // "@" is the test's folder
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("found"); // "@" is the test's folder
        const auto row = [](const char *title, const std::optional<QByteArray> &searchPath,
                             const char *name, const char *found) {
            QTest::newRow(title) << searchPath << QByteArray(name) << QByteArray(found);
        };
        row("the first folder that holds it", QByteArray("@/a:@/b"), "tool", "@/a/tool");
        row("in a later folder", QByteArray("@/decoys:@/b"), "tool", "@/b/tool");
        row("a folder of its name is passed over", QByteArray("@/decoys:@/a"), "tool", "@/a/tool");
        row("a file that cannot run is passed over", QByteArray("@/decoys:@/b:@/a"), "other",
            "@/a/other");
        row("a link to a program", QByteArray("@/decoys"), "linked", "@/decoys/linked");
        row("an empty entry first is the current folder", QByteArray(":@/a"), "tool", "./tool");
        row("an empty entry between folders", QByteArray("@/decoys::@/a"), "tool", "./tool");
        row("an empty entry last", QByteArray("@/decoys:"), "tool", "./tool");
        row("an empty PATH is the current folder", QByteArray(""), "tool", "./tool");
        row("a relative entry stays relative", QByteArray("b:@/a"), "tool", "b/tool");
        row("a folder named in code page 936", "@/decoys:@/" + tools936, "tool",
            "@/" + tools936 + "/tool");
        row("PATH unset is /bin:/usr/bin", unset, "sh", "/bin/sh");
        row("PATH unset: not the current folder", unset, "tool", "");
        row("on no folder", QByteArray("@/a:@/b"), "missing", "");
        row("only a file that cannot run", QByteArray("@/decoys"), "other", "");
    }

    void findProgram()
    {
        QFETCH(std::optional<QByteArray>, searchPath);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, found);
        if (searchPath)
            searchPath->replace('@', m_root);
        const EnvironmentOverride pathVariable("PATH", searchPath);
        QCOMPARE(SystemTargetProbe().findProgram(name), found.replace('@', m_root));
    }

    // What the probe says of Debian's sensible-browser is what the script itself does, run with
    // the same environment: whether it started a browser or said "Couldn't find a suitable web
    // browser!". It looks for its fallbacks in /usr/bin alone, never on PATH. "@" is the test's
    // folder, where "recorder/web" writes down its arguments and "recorder/failing" fails.
    void sensibleBrowserWorks_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("browser"); // BROWSER
        QTest::addColumn<std::optional<QByteArray>>("gnome"); // GNOME_DESKTOP_SESSION_ID
        QTest::addColumn<std::optional<QByteArray>>("display"); // DISPLAY
        QTest::addColumn<QByteArray>("searchPath");
        QTest::addColumn<bool>("works");
        const std::optional<QByteArray> session = QByteArray("this-is-deprecated");
        // No X server is asked: the script only looks whether one is named.
        const std::optional<QByteArray> display = QByteArray(":99");
        const QByteArray recorder = "@/recorder:/usr/bin";
        const auto row
            = [](const char *title, const std::optional<QByteArray> &browser,
                  const std::optional<QByteArray> &gnome, const std::optional<QByteArray> &shown,
                  const QByteArray &searchPath, bool works) {
                  QTest::newRow(title) << browser << gnome << shown << searchPath << works;
              };
        const auto named = [](const char *value) { return std::optional(QByteArray(value)); };
        row("BROWSER a program on PATH", named("web"), unset, unset, recorder, true);
        row("BROWSER a program by its path", named("@/recorder/web"), unset, unset, "/usr/bin",
            true);
        row("BROWSER a program that fails", named("failing"), unset, unset, recorder, true);
        row("BROWSER set, in a GNOME session with a display", named("web"), session, display,
            recorder, true);
        row("BROWSER naming no program", named("firefox"), unset, unset, recorder, false);
        row("BROWSER with an argument in it", named("web --new-window"), unset, unset, recorder,
            false);
        row("BROWSER a file that cannot run", named("@/plain-hashbang"), unset, unset, recorder,
            false);
        row("BROWSER a folder", named("@/folder"), unset, unset, recorder, false);
        row("BROWSER sensible-browser itself", named("sensible-browser"), unset, unset, recorder,
            false);
        row("BROWSER sensible-browser by its path", named("/usr/bin/sensible-browser"), unset,
            unset, recorder, false);
        row("BROWSER empty", named(""), unset, unset, recorder, false);
        row("nothing set", unset, unset, unset, recorder, false);
        row("nothing set, with a display", unset, unset, display, recorder, false);
        row("gnome-www-browser on PATH in a GNOME session with a display", unset, session, display,
            "@/browsers:/usr/bin", false);
        row("x-www-browser on PATH, with a display", unset, unset, display, "@/browsers:/usr/bin",
            false);
    }

    void sensibleBrowserWorks()
    {
        QFETCH(std::optional<QByteArray>, browser);
        QFETCH(std::optional<QByteArray>, gnome);
        QFETCH(std::optional<QByteArray>, display);
        QFETCH(QByteArray, searchPath);
        QFETCH(bool, works);
        const QString script = QStringLiteral("/usr/bin/sensible-browser");
        TEMPOLY_NEED(
            QFileInfo(script).isExecutable(), "needs Debian's sensible-browser (sensible-utils)");
        if (!works) {
            for (const char *name : { "x-www-browser", "gnome-www-browser", "www-browser" })
                if (::access((QByteArray("/usr/bin/") + name).constData(), X_OK) == 0)
                    QSKIP("this machine has a browser in /usr/bin, which the script would start");
        }
        if (browser)
            browser->replace('@', m_root);
        searchPath.replace('@', m_root);
        const QByteArray opened = path("opened");
        ::unlink(opened.constData());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto pin = [&](const QString &name, const std::optional<QByteArray> &value) {
            if (value)
                environment.insert(name, QString::fromLocal8Bit(*value));
            else
                environment.remove(name);
        };
        pin(QStringLiteral("BROWSER"), browser);
        pin(QStringLiteral("GNOME_DESKTOP_SESSION_ID"), gnome);
        pin(QStringLiteral("DISPLAY"), display);
        pin(QStringLiteral("PATH"), searchPath);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(script, { QStringLiteral("http://example.invalid/") });
        QVERIFY(process.waitForFinished(30'000));
        const QByteArray said = process.readAllStandardError();
        const bool found = process.exitStatus() == QProcess::NormalExit
            && !(process.exitCode() == 1 && said.contains("Couldn't find a suitable web browser"));
        QVERIFY2(found == works, said.constData());
        if (works && browser && browser->endsWith("web"))
            QCOMPARE(readBytes(QFile::decodeName(opened)), QByteArray("http://example.invalid/\n"));

        const EnvironmentOverride browserVariable("BROWSER", browser);
        const EnvironmentOverride gnomeVariable("GNOME_DESKTOP_SESSION_ID", gnome);
        const EnvironmentOverride displayVariable("DISPLAY", display);
        const EnvironmentOverride pathVariable("PATH", searchPath);
        QCOMPARE(SystemTargetProbe().sensibleBrowserWorks(), works);
    }

    // Our current folder, as the decision makes a relative path absolute with it.
    void currentFolder() { QCOMPARE(SystemTargetProbe().currentFolder(), m_root); }
};

QTEST_GUILESS_MAIN(TestTargetProbe)
#include "tst_targetprobe.moc"
