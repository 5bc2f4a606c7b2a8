// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/targetprobe.h"
#include "runner/targetaction.h"
#include "support/fakeprobe.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Kind = TargetAction::Kind;
using Bytes = QByteArrayList;

namespace {

// Builds the fake desktop that the decide and missingHelpers rows are judged against. It sets
// which bare names a PATH search resolves, which paths exist and of what kind, which carry the
// execute bit, which begin with a program header, and which desktop entries the user trusts. Each
// call returns a fresh probe, so a row that removes a helper changes only its own copy.
FakeProbe desktop()
{
    using K = TargetProbe::Kind;
    FakeProbe probe;
    // Bare names a PATH search finds, each with its absolute path. Program and Browser rows expect
    // these paths as the action's program, while argv[0] stays the bare name.
    probe.onPath = { { "xdg-open", "/usr/bin/xdg-open" }, { "gio", "/usr/bin/gio" },
        { "x-www-browser", "/usr/bin/x-www-browser" }, { "editor", "/usr/bin/editor" },
        { "notes-x", "/usr/bin/notes-x" } };
    // Every resolved PATH name also exists as a regular file, so the probe never reports a name
    // found on PATH whose file is absent.
    for (const QByteArray &program : probe.onPath)
        probe.paths.insert(program, K::RegularFile);
    // The execute bit alone does not make a program. Only the two names also listed in
    // programHeader are expected to start. x-notes.txt and /usr/bin/notes-x carry the bit but are
    // expected to open as documents.
    probe.executable = { "/usr/bin/editor", "tools/run", "/usr/bin/notes-x", "x-notes.txt" };
    probe.programHeader = { "/usr/bin/editor", "tools/run" };
    // Names that read as an option, a URL or a drive path exist here as plain files. The rows then
    // show that an existing file is decided by what it is, not by how its name reads.
    probe.paths.insert("notes.txt", K::RegularFile);
    probe.paths.insert("x-notes.txt", K::RegularFile);
    probe.paths.insert("-rf", K::RegularFile);
    probe.paths.insert("http:x", K::RegularFile);
    probe.paths.insert("C:\\x", K::RegularFile);
    // The link's target is absent, yet the dangling-link row still expects a document. The link's
    // own existence counts, not its target's.
    probe.danglingLink("dangling");
    probe.paths.insert("tools", K::Folder);
    probe.paths.insert("tools/run", K::RegularFile);
    // A name with a trailing blank exists as written. Its row expects it kept whole, unlike
    // "editor \t", which exists only once its blanks are trimmed.
    probe.paths.insert("name ", K::RegularFile);
    probe.paths.insert("with space", K::RegularFile);
    // The fake home folder is /home/u. The "~/" rows expect their targets expanded to these paths.
    probe.paths.insert("/home/u/notes.txt", K::RegularFile);
    probe.paths.insert("/home/u/", K::Folder);
    probe.paths.insert("app.desktop", K::RegularFile);
    // Both spellings exist, but only the lower-case path is trusted below. A capitalised entry is
    // still read as an entry, and the rows expect it to go to the text editor.
    probe.paths.insert("/apps/menu.desktop", K::RegularFile);
    probe.paths.insert("/apps/MENU.DESKTOP", K::RegularFile);
    probe.paths.insert("\xe6\x8a\xa5\xe5\x91\x8a.txt", K::RegularFile); // 报告.txt in UTF-8
    probe.paths.insert("\xb9\xa4\xbe\xdf", K::Folder); // 工具 in code page 936, on disk
    // Desktop entries the user trusts. Rows expect these launched through gio, and any other
    // existing entry opened in the text editor.
    probe.trusted = { "/apps/menu.desktop" };
    return probe;
}

// Expected action for handing a target to xdg-open at its fake /usr/bin path. argv[0] is the bare
// name and the only argument is the absolute path or the URI.
TargetAction opens(Kind kind, const QByteArray &name, const QByteArray &argument)
{
    return { kind, name, "/usr/bin/xdg-open", { "xdg-open", argument } };
}

// Expected result for a target that must start nothing. Program and arguments are empty, and the
// name stays exactly as given, NUL bytes included.
TargetAction nothing(const QByteArray &name)
{
    return { Kind::Nothing, name, {}, {} };
}

// File modes passed to writeBytes: owner read, write and execute, against read and write only. The
// same content written with either mode lets a row make a file a program or not.
constexpr mode_t executable = 0700;
constexpr mode_t plain = 0600;

// What a program on disk begins with: nothing on disk is started here.
constexpr char script[] = "#!/bin/sh\nexit 0\n";

// Names in code page 936 (as older task files hold them) and in UTF-8 (as names on disk are):
// 记事本 (notepad), 报告 (report), 工具 (tools).
const QByteArray notepad936 = "\xbc\xc7\xca\xc2\xb1\xbe";
// Each code page 936 constant is paired with its UTF-8 form. Setup writes the UTF-8 names to disk,
// and the rows pass the code page 936 bytes as targets to check the conversion.
const QByteArray notepad = "\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac";
const QByteArray report936 = "\xb1\xa8\xb8\xe6";
const QByteArray report = "\xe6\x8a\xa5\xe5\x91\x8a";
const QByteArray tools936 = "\xb9\xa4\xbe\xdf";
const QByteArray tools = "\xe5\xb7\xa5\xe5\x85\xb7";

// Compares the four fields one by one, the kind through kindWord so a mismatch prints a word. A
// failing QCOMPARE returns only from this helper, but the row is still marked failed.
void compareActions(const TargetAction &action, const TargetAction &expected)
{
    QCOMPARE(kindWord(action.kind), kindWord(expected.kind));
    QCOMPARE(action.name, expected.name);
    QCOMPARE(action.program, expected.program);
    QCOMPARE(action.arguments, expected.arguments);
}

} // namespace

// Registers TargetAction as a meta-type so QTest::addColumn<TargetAction> and QFETCH can carry
// whole expected actions in data rows.
Q_DECLARE_METATYPE(TargetAction)

class TestTargetAction : public QObject
{
    Q_OBJECT

    // The decisions on real files: the system's probe over a folder of the test's own, with PATH,
    // HOME and the XDG folders set for it. Nothing is started: a program here is a file that
    // begins with "#!" and has the execute bit.
    QTemporaryDir m_dir;
    // Canonical, so that a temporary path reached through a symbolic link does not make the
    // expected paths differ from the ones the probe resolves.
    QByteArray m_root; // m_dir, resolved
    QByteArray m_stubs; // the three browsers, xdg-open, gio and a few programs
    QByteArray m_sensibleOnly; // sensible-browser and xdg-open
    // sensible-browser with no xdg-open beside it, for the row where no web address can be opened.
    QByteArray m_sensibleAlone;
    QByteArray m_gnomeBrowser; // gnome-www-browser
    // xdg-open alone: no browser and no gio.
    QByteArray m_xdgOnly;
    QByteArray m_decoys; // an x-www-browser that cannot run, a folder named sensible-browser
    // A PATH folder with no helpers at all.
    QByteArray m_empty;
    QByteArray m_work; // our current folder while the tests run
    QByteArray m_home;
    QByteArray m_dataHome; // XDG_DATA_HOME
    QByteArray m_dataDir; // the second folder of XDG_DATA_DIRS
    QByteArray m_configHome; // XDG_CONFIG_HOME
    QByteArray m_configDir; // XDG_CONFIG_DIRS
    QByteArray m_untrusted; // a desktop entry that the user does not trust
    // The current folder before initTestCase changed it; cleanupTestCase returns to it.
    QByteArray m_savedCurrent;
    // Each changed variable's value before the run. cleanupTestCase writes these back.
    QHash<QByteArray, QByteArray> m_savedEnvironment;

    // Creates a folder below the test root, parents included, and returns its path. A failure
    // aborts the whole run, because every later row assumes the folder exists.
    QByteArray dir(const QByteArray &name) const
    {
        const QByteArray path = m_root + '/' + name;
        if (!QDir().mkpath(QFile::decodeName(path)))
            qFatal("cannot create %s", path.constData());
        return path;
    }

    // The gio stub. Entry rows expect this absolute path as the program, found on PATH (m_stubs,
    // as init sets it).
    QByteArray gio() const { return m_stubs + "/gio"; }
    // The entry of editor "a", in the second XDG data folder. writeDefaultEditor names it as the
    // default for plain text.
    QByteArray editorEntry() const { return m_dataDir + "/applications/a.desktop"; }

    // Like opens(), but with the xdg-open stub on disk as the program, for rows decided by the
    // system probe.
    TargetAction opensOnDisk(Kind kind, const QByteArray &name, const QByteArray &argument) const
    {
        return { kind, name, m_stubs + "/xdg-open", { "xdg-open", argument } };
    }

    // Expected action for a trusted entry: gio launches the entry itself, by its absolute path.
    TargetAction startsEntry(const QByteArray &name, const QByteArray &path) const
    {
        return { Kind::DesktopEntry, name, gio(), { "gio", "launch", path } };
    }

    // Expected action for an untrusted entry. gio launches the editor's entry file with the
    // document path after it, so the entry opens as text and its Exec line never runs.
    TargetAction editsEntry(
        const QByteArray &name, const QByteArray &editor, const QByteArray &path) const
    {
        return { Kind::Document, name, gio(), { "gio", "launch", editor, path } };
    }

    // Expected program start: program is the file as found, and argv[0] is the name the target
    // gave. For example, "tempoly-program" gives program m_stubs + "/tempoly-program" and argv
    // {"tempoly-program"}.
    TargetAction program(const QByteArray &name, const QByteArray &path) const
    {
        return { Kind::Program, name, path, { name } };
    }

    // Makes a.desktop the user's default for text/plain. Called once at setup, and again after
    // each text-editor row that replaced the user's list.
    void writeDefaultEditor() const
    {
        writeBytes(m_configHome + "/mimeapps.list",
            "[Default Applications]\ntext/plain=a.desktop\n", plain);
    }

    // Content of each test entry. The Exec line holds a quoted path with a space and a quoted
    // argument. The expected actions name only gio and the entry or editor path, never these
    // words.
    static QByteArray desktopEntry()
    {
        return "[Desktop Entry]\nType=Application\nName=Stub\nExec=\"/app stub\" \"one argument\" "
               "two\n";
    }

private slots:
    // Builds the on-disk world once for every row. The environment is saved before any qputenv, so
    // cleanupTestCase can restore it. The current folder is switched to work before any relative
    // name is written, so those files land there.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Resolved once so that every expected absolute path below is built from the same
        // canonical root.
        m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
        m_savedCurrent = QFile::encodeName(QDir::currentPath());
        for (const char *name : { "PATH", "HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                 "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS" })
            m_savedEnvironment.insert(name, qgetenv(name));

        // The full set of helpers: the first PATH that init gives every row.
        m_stubs = dir("stubs");
        for (const char *name : { "x-www-browser", "sensible-browser", "xdg-open", "gio",
                 "tempoly-program", "tool-stub" })
            writeBytes(m_stubs + '/' + name, script, executable);
        // Same content as a program but no execute bit. whatReachesTheOpener expects nothing for
        // "plain", though it is on PATH.
        writeBytes(m_stubs + "/plain", script, plain);
        // sensible-browser and xdg-open only. Whether sensible-browser is chosen depends on the
        // BROWSER rows.
        m_sensibleOnly = dir("sensible-only");
        writeBytes(m_sensibleOnly + "/sensible-browser", script, executable);
        writeBytes(m_sensibleOnly + "/xdg-open", script, executable);
        m_sensibleAlone = dir("sensible-alone");
        writeBytes(m_sensibleAlone + "/sensible-browser", script, executable);
        m_gnomeBrowser = dir("gnome-browser");
        writeBytes(m_gnomeBrowser + "/gnome-www-browser", script, executable);
        m_xdgOnly = dir("xdg-only");
        writeBytes(m_xdgOnly + "/xdg-open", script, executable);
        // An x-www-browser without the execute bit and a folder named sensible-browser. Both must
        // be passed over in a PATH search.
        m_decoys = dir("decoys");
        writeBytes(m_decoys + "/x-www-browser", script, plain);
        dir("decoys/sensible-browser");
        m_empty = dir("empty");

        // Every relative name from here on is written in, and resolved against, this folder.
        m_work = dir("work");
        QVERIFY(QDir::setCurrent(QFile::decodeName(m_work)));
        // Names that read as an option, a URL or a drive path. Both "blank.txt " and "blank.txt"
        // exist, so the rows can show which one trimming reaches.
        for (const char *name : { "notes.txt", "-notes.txt", "a:b", "blank.txt ", "blank.txt",
                 "my notes.txt", "C:\\notes.txt" })
            writeBytes(name, "notes", plain);
        dir("work/tools");
        writeBytes("tools/tempoly-program", script, executable);
        writeBytes("tempoly-program", script, executable);
        // Found only through an empty PATH element. The browser row with ':' + m_xdgOnly expects
        // it as ./sensible-browser.
        writeBytes("sensible-browser", script, executable);
        writeBytes(notepad + ".txt", "notes", plain);
        writeBytes(report + ".txt", "notes", plain);
        // The raw code page 936 name is on disk beside the UTF-8 one. The "legacy name on disk
        // comes first" rows expect the bytes as they stand to win.
        writeBytes(report936 + ".txt", "notes", plain);
        // The tools folder exists only in UTF-8, so a target spelt in code page 936 reaches the
        // program inside only after conversion.
        dir("work/" + tools);
        writeBytes(tools + "/tool", script, executable);
        // A link to a name that does not exist, for the dangling-link rows.
        QCOMPARE(::symlink("nowhere", "dangling"), 0);

        // HOME points here, so "~/" rows expand to this folder.
        m_home = dir("home");
        qputenv("HOME", m_home);
        for (const char *name : { "/notes.txt", "/my notes.txt" })
            writeBytes(m_home + name, "notes", plain);

        // Where the menus read desktop entries; a relative folder is none of theirs.
        m_dataHome = dir("data/home");
        m_dataDir = dir("data/system");
        qputenv("XDG_DATA_HOME", m_dataHome);
        // The data folder list begins with ".", a relative entry that resolves to work. The
        // desktop entry rows expect entries below it to stay untrusted.
        qputenv("XDG_DATA_DIRS", ".:" + m_dataDir);
        // Same content, different modes. trusted.desktop has the execute bit and is expected to
        // start, while m_untrusted lacks it and goes to the text editor.
        writeBytes("trusted.desktop", desktopEntry(), executable);
        m_untrusted = m_work + "/untrusted.desktop";
        writeBytes(m_untrusted, desktopEntry(), plain);

        // Text editors as the menus list them: "a" and "vendor-c" in a system folder, "b" in the
        // user's. The default for plain text is a.
        m_configHome = dir("config/home");
        m_configDir = dir("config/system");
        qputenv("XDG_CONFIG_HOME", m_configHome);
        qputenv("XDG_CONFIG_DIRS", m_configDir);
        dir("data/system/applications/vendor");
        dir("data/home/applications");
        // Three editor entries with identical content, so only which path the lookup picks tells
        // them apart. c sits in the vendor subfolder, where the lists name it vendor-c.desktop.
        for (const QByteArray &entry : { editorEntry(), m_dataHome + "/applications/b.desktop",
                 m_dataDir + "/applications/vendor/c.desktop" })
            writeBytes(
                entry, "[Desktop Entry]\nType=Application\nName=Text\nExec=text %f\n", plain);
        // The default every row starts from. untrustedEntriesOpenInTheTextEditor removes it per
        // row and its guard writes it back.
        writeDefaultEditor();
    }

    // Runs before every row of every test function. It resets PATH to the full stub set and unsets
    // the variables browser rows set, so no row's settings leak into the next.
    void init()
    {
        qputenv("PATH", m_stubs);
        for (const char *name : { "BROWSER", "GNOME_DESKTOP_SESSION_ID", "XDG_CURRENT_DESKTOP" })
            qunsetenv(name);
    }

    // Restores each saved variable and the saved current folder after the last test.
    void cleanupTestCase()
    {
        for (auto it = m_savedEnvironment.cbegin(); it != m_savedEnvironment.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        QDir::setCurrent(QFile::decodeName(m_savedCurrent));
        // The legacy-named file would outlive the folder's own removal.
        ::unlink((m_work + '/' + report936 + ".txt").constData());
    }

    // Rows decided by the fake desktop(), whose current folder is /work. Each row gives a target
    // and the whole expected action.
    void decide_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<TargetAction>("expected");
        const QByteArray reportFile936 = report936 + ".txt";
        const QByteArray reportFile = report + ".txt";

        QTest::newRow("web address, any case")
            << QByteArray("hTtP://example.com/?a=1")
            << TargetAction { Kind::Browser, "hTtP://example.com/?a=1", "/usr/bin/x-www-browser",
                   { "x-www-browser", "hTtP://example.com/?a=1" } };
        // The code page 936 bytes after the prefix are expected in UTF-8, both in the action's
        // name and in the browser's argument.
        QTest::newRow("web address in code page 936 goes in UTF-8")
            << "http://x/" + reportFile936
            << TargetAction { Kind::Browser, "http://x/" + reportFile, "/usr/bin/x-www-browser",
                   { "x-www-browser", "http://x/" + reportFile } };
        // A target with a slash runs as given: the program is the relative path itself, not a
        // resolved one.
        QTest::newRow("a program by its path")
            << QByteArray("tools/run")
            << TargetAction { Kind::Program, "tools/run", "tools/run", { "tools/run" } };
        QTest::newRow("a program by its bare name on PATH") << QByteArray(
            "editor") << TargetAction { Kind::Program, "editor", "/usr/bin/editor", { "editor" } };
        // "editor \t" exists nowhere, so the trailing space and tab are trimmed and the bare name
        // is then found on PATH.
        QTest::newRow("a program with a trailing blank")
            << QByteArray("editor \t")
            << TargetAction { Kind::Program, "editor", "/usr/bin/editor", { "editor" } };
        // The execute bit without a program header gives a document, handed to xdg-open by its
        // absolute path.
        QTest::newRow("execute bit without a program header is a document") << QByteArray(
            "x-notes.txt") << opens(Kind::Document, "x-notes.txt", "/work/x-notes.txt");
        // A PATH name that is not a program still opens as a document. The name becomes the
        // resolved path, since a bare name would not reach the file.
        QTest::newRow("a bare name on PATH without a program header opens by its path")
            << QByteArray("notes-x")
            << opens(Kind::Document, "/usr/bin/notes-x", "/usr/bin/notes-x");
        QTest::newRow("a document by its name")
            << QByteArray("notes.txt") << opens(Kind::Document, "notes.txt", "/work/notes.txt");
        // Opened by its absolute path, so the argument begins with '/' and cannot read as an
        // option of xdg-open.
        QTest::newRow("a document whose name begins with '-'")
            << QByteArray("-rf") << opens(Kind::Document, "-rf", "/work/-rf");
        QTest::newRow("a document whose name looks like a URL")
            << QByteArray("http:x") << opens(Kind::Document, "http:x", "/work/http:x");
        QTest::newRow("a document whose name looks like a drive")
            << QByteArray("C:\\x") << opens(Kind::Document, "C:\\x", "/work/C:\\x");
        QTest::newRow("a dangling link")
            << QByteArray("dangling") << opens(Kind::Document, "dangling", "/work/dangling");
        QTest::newRow("a folder") << QByteArray("tools")
                                  << opens(Kind::Folder, "tools", "/work/tools");
        // Unlike the "editor \t" row, this name exists with its blank, so nothing is trimmed.
        QTest::newRow("a name that ends in a blank, as written")
            << QByteArray("name ") << opens(Kind::Document, "name ", "/work/name ");
        // One pair of double quotes is removed, and the blank after the closing quote is trimmed
        // first.
        QTest::newRow("a path with spaces in quotes") << QByteArray(
            "\"with space\" ") << opens(Kind::Document, "with space", "/work/with space");
        // Trailing tab, then quotes, then "~/" expansion. The action's name becomes the expanded
        // path.
        QTest::newRow("a file in the home folder") << QByteArray(
            "\"~/notes.txt\"\t") << opens(Kind::Document, "/home/u/notes.txt", "/home/u/notes.txt");
        QTest::newRow("the home folder itself")
            << QByteArray("~/") << opens(Kind::Folder, "/home/u/", "/home/u/");
        // Only the UTF-8 spelling exists, so the name is converted before it reaches the file.
        QTest::newRow("a legacy name in UTF-8 on disk")
            << reportFile936 << opens(Kind::Document, reportFile, "/work/" + reportFile);
        // These raw bytes exist as a folder in the fake, so they are kept as they stand and not
        // converted.
        QTest::newRow("a legacy name on disk comes first")
            << QByteArray("\xb9\xa4\xbe\xdf")
            << opens(Kind::Folder, "\xb9\xa4\xbe\xdf", "/work/\xb9\xa4\xbe\xdf");
        QTest::newRow("a URI") << QByteArray("mailto:a@example.com")
                               << opens(Kind::Uri, "mailto:a@example.com", "mailto:a@example.com");
        // URIs are not trimmed: the blank stays in the name and in xdg-open's argument.
        QTest::newRow("a URI with a trailing blank stays as written")
            << QByteArray("mailto:a ") << opens(Kind::Uri, "mailto:a ", "mailto:a ");
        QTest::newRow("a URI in code page 936 goes in UTF-8") << "mailto:"
                + reportFile936 << opens(Kind::Uri, "mailto:" + reportFile, "mailto:" + reportFile);
        QTest::newRow("a trusted desktop entry")
            << QByteArray("/apps/menu.desktop")
            << TargetAction { Kind::DesktopEntry, "/apps/menu.desktop", "/usr/bin/gio",
                   { "gio", "launch", "/apps/menu.desktop" } };
        // Not in trusted, so gio launches the fake's text editor entry with the entry's absolute
        // path after it.
        QTest::newRow("an untrusted entry opens in the text editor")
            << QByteArray("app.desktop")
            << TargetAction { Kind::Document, "app.desktop", "/usr/bin/gio",
                   { "gio", "launch", "/usr/share/applications/editor.desktop",
                       "/work/app.desktop" } };
        // The capitalised extension still counts as an entry. Its path is not in trusted, so it
        // goes to the editor too.
        QTest::newRow("an entry named in capitals is an entry")
            << QByteArray("/apps/MENU.DESKTOP")
            << TargetAction { Kind::Document, "/apps/MENU.DESKTOP", "/usr/bin/gio",
                   { "gio", "launch", "/usr/share/applications/editor.desktop",
                       "/apps/MENU.DESKTOP" } };
        // The localhost host is dropped and %75 decoded, which gives the trusted
        // /apps/menu.desktop. The action's name is that decoded path.
        QTest::newRow("a file: URI of an entry follows the entry's rules")
            << QByteArray("file://localhost/apps/men%75.desktop")
            << TargetAction { Kind::DesktopEntry, "/apps/menu.desktop", "/usr/bin/gio",
                   { "gio", "launch", "/apps/menu.desktop" } };
        // Only an empty or localhost host names a local file; any other host stays a Uri for
        // xdg-open.
        QTest::newRow("a file: URI of another host is a URI")
            << QByteArray("file://host/apps/menu.desktop")
            << opens(Kind::Uri, "file://host/apps/menu.desktop", "file://host/apps/menu.desktop");
        // A .desktop name that does not exist is neither a file nor a URI, so it starts nothing.
        QTest::newRow("a name of an entry only is nothing")
            << QByteArray("missing.desktop") << nothing("missing.desktop");
        // From here on, each target names nothing after every rewrite. "rem" is not stripped, a
        // leading blank is not trimmed, single quotes and a second quote pair are not removed, a
        // lone "~" is not home, and variables and drive paths are left as they are.
        QTest::newRow("rem line") << QByteArray("rem ~/notes.txt ") << nothing("rem ~/notes.txt ");
        QTest::newRow("a blank in front") << QByteArray(" notes.txt") << nothing(" notes.txt");
        QTest::newRow("single quotes") << QByteArray("'notes.txt'") << nothing("'notes.txt'");
        QTest::newRow("two pairs of quotes")
            << QByteArray("\"\"notes.txt\"\"") << nothing("\"\"notes.txt\"\"");
        QTest::newRow("~ without a slash") << QByteArray("~") << nothing("~");
        QTest::newRow("a variable") << QByteArray("$HOME/notes.txt") << nothing("$HOME/notes.txt");
        QTest::newRow("a drive path")
            << QByteArray("C:\\Tools\\x.exe") << nothing("C:\\Tools\\x.exe");
        QTest::newRow("empty") << QByteArray("") << nothing("");
        // The explicit length keeps the NUL byte inside the array. No action is expected, since no
        // path or argument can hold it.
        QTest::newRow("NUL byte in a program's path")
            << QByteArray("tools/run\0x", 11) << nothing(QByteArray("tools/run\0x", 11));
        QTest::newRow("NUL byte in a web address")
            << QByteArray("http://a\0b", 10) << nothing(QByteArray("http://a\0b", 10));
    }

    // Checks each field with QCOMPARE directly, comparing the kind as an integer rather than
    // through compareActions.
    void decide()
    {
        QFETCH(QByteArray, target);
        QFETCH(TargetAction, expected);
        const TargetAction action = decideTarget(target, desktop());
        QCOMPARE(int(action.kind), int(expected.kind));
        QCOMPARE(action.name, expected.name);
        QCOMPARE(action.program, expected.program);
        QCOMPARE(action.arguments, expected.arguments);
    }

    // Each row names one helper to take away from the fake. "text editor" and "every browser" are
    // not names on PATH but cases missingHelpers handles itself.
    void missingHelpers_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("missing");
        QTest::addColumn<TargetAction>("expected");
        QTest::newRow("no xdg-open for a URI")
            << QByteArray("mailto:a") << QByteArray("xdg-open") << nothing("mailto:a");
        QTest::newRow("no xdg-open for a document")
            << QByteArray("notes.txt") << QByteArray("xdg-open") << nothing("notes.txt");
        // Without gio even a trusted entry cannot be launched, so it falls back to xdg-open as a
        // document by its absolute path.
        QTest::newRow("no gio: a trusted entry opens as a file")
            << QByteArray("/apps/menu.desktop") << QByteArray("gio")
            << opens(Kind::Document, "/apps/menu.desktop", "/apps/menu.desktop");
        // An untrusted entry needs gio to reach the editor, and is never handed to xdg-open
        // instead.
        QTest::newRow("no gio: an untrusted entry opens nowhere")
            << QByteArray("app.desktop") << QByteArray("gio") << nothing("app.desktop");
        QTest::newRow("no text editor: an untrusted entry opens nowhere")
            << QByteArray("app.desktop") << QByteArray("text editor") << nothing("app.desktop");
        // sensible-browser is on PATH, but the fake's sensible flag is left unset, so it finds no
        // browser and xdg-open is used.
        QTest::newRow("no x-www-browser, sensible-browser finds none: xdg-open")
            << QByteArray("http://a") << QByteArray("x-www-browser")
            << TargetAction { Kind::Browser, "http://a", "/usr/bin/xdg-open",
                   { "xdg-open", "http://a" } };
        QTest::newRow("no browser at all")
            << QByteArray("http://a") << QByteArray("every browser") << nothing("http://a");
    }

    // sensible-browser is added before anything is removed, so the "every browser" case also takes
    // it away.
    void missingHelpers()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, missing);
        QFETCH(TargetAction, expected);
        FakeProbe probe = desktop();
        probe.onPath.insert("sensible-browser", "/usr/bin/sensible-browser");
        if (missing == "text editor")
            probe.textEntry.clear();
        else if (missing == "every browser")
            for (const char *name : { "x-www-browser", "sensible-browser", "xdg-open" })
                probe.onPath.remove(name);
        else
            probe.onPath.remove(missing);
        const TargetAction action = decideTarget(target, probe);
        QCOMPARE(int(action.kind), int(expected.kind));
        QCOMPARE(action.program, expected.program);
        QCOMPARE(action.arguments, expected.arguments);
    }

    // With sensible set, sensible-browser reports a browser, so it is chosen ahead of xdg-open
    // once x-www-browser is gone.
    void sensibleBrowserWhereItFindsOne()
    {
        FakeProbe probe = desktop();
        probe.onPath.remove("x-www-browser");
        probe.onPath.insert("sensible-browser", "/usr/bin/sensible-browser");
        probe.sensible = true;
        QCOMPARE(
            decideTarget("http://a", probe).arguments, (Bytes { "sensible-browser", "http://a" }));
    }

    // Calls openAsDocument directly on a path that decideTarget would start as a program. It
    // expects xdg-open with the absolute path /work/tools/run.
    void aRefusedProgramOpensAsADocument()
    {
        QCOMPARE(openAsDocument("tools/run", desktop()).arguments,
            (Bytes { "xdg-open", "/work/tools/run" }));
    }

    // The decisions on real files, each compared whole: what starts, with which argv.

    void webAddressesGoToTheBrowser_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("upper case") << QByteArray("HTTP://EXAMPLE.COM/");
        QTest::newRow("lower case") << QByteArray("http://example.com/index.html");
        QTest::newRow("mixed case with a query") << QByteArray("hTtP://example.com/?a=1&b=2");
        QTest::newRow("nothing after the prefix") << QByteArray("http://");
        QTest::newRow("shell text after the prefix")
            << QByteArray("http://x/ $(touch m) `touch m`; touch m | \"' *");
        QTest::newRow("a newline and non-ASCII UTF-8")
            << QByteArray("http://x/\n\xe4\xbd\xa0\xf0\x9f\x98\x80");
    }

    // The real probe with PATH at m_stubs from init. Shell text and a newline must reach
    // x-www-browser as one unchanged argument, since the rows expect argv, not a command line.
    void webAddressesGoToTheBrowser()
    {
        QFETCH(QByteArray, target);
        compareActions(decideTarget(target, SystemTargetProbe()),
            { Kind::Browser, target, m_stubs + "/x-www-browser", { "x-www-browser", target } });
    }

    // sensible-browser is asked where it finds a browser: through $BROWSER naming a program (with
    // a display, also in /usr/bin, which these rows have none of: tst_targetprobe holds that to
    // the real script); where it cannot, the desktop's default browser is reached through
    // xdg-open.
    void browserIsTheFirstFound_data()
    {
        // One PATH string and the variables to set for each row. The expected program is the first
        // helper found by that search.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Bytes>("environment"); // NAME=value
        QTest::addColumn<QByteArray>("program"); // its path; argv[0] is its name
        const Bytes none;
        const Bytes browser { "BROWSER=" + m_stubs + "/tool-stub" };
        const Bytes gnome { "GNOME_DESKTOP_SESSION_ID=this-is-deprecated" };
        const QByteArray sensible = m_sensibleOnly + "/sensible-browser";
        const QByteArray xdgOpen = m_sensibleOnly + "/xdg-open";
        QTest::newRow("all three") << m_stubs << none << m_stubs + "/x-www-browser";
        QTest::newRow("x-www-browser comes first, BROWSER set or not")
            << m_stubs << browser << m_stubs + "/x-www-browser";
        // sensible-browser comes earlier on PATH, yet x-www-browser in the later folder still
        // wins: the helpers are tried in a fixed order, each searched over the whole PATH.
        QTest::newRow("x-www-browser in a later folder still comes first")
            << m_sensibleOnly + ':' + m_stubs << browser << m_stubs + "/x-www-browser";
        QTest::newRow("sensible-browser with BROWSER set") << m_sensibleOnly << browser << sensible;
        // firefox exists nowhere on this PATH, so sensible-browser finds no browser and xdg-open
        // is chosen.
        QTest::newRow("sensible-browser with BROWSER naming no program: xdg-open")
            << m_sensibleOnly << Bytes { "BROWSER=firefox" } << xdgOpen;
        QTest::newRow("sensible-browser without BROWSER: xdg-open")
            << m_sensibleOnly << none << xdgOpen;
        QTest::newRow("sensible-browser with BROWSER empty: xdg-open")
            << m_sensibleOnly << Bytes { "BROWSER=" } << xdgOpen;
        // sensible-browser looks for gnome-www-browser in /usr/bin, not on PATH.
        QTest::newRow("gnome-www-browser on PATH in a GNOME session: xdg-open")
            << m_gnomeBrowser + ':' + m_sensibleOnly << gnome << xdgOpen;
        QTest::newRow("gnome-www-browser outside a GNOME session: xdg-open")
            << m_gnomeBrowser + ':' + m_sensibleOnly << none << xdgOpen;
        QTest::newRow("a GNOME session without gnome-www-browser: xdg-open")
            << m_sensibleOnly << gnome << xdgOpen;
        QTest::newRow("only xdg-open") << m_xdgOnly << browser << m_xdgOnly + "/xdg-open";
        // The decoys folder comes first on PATH, but its x-www-browser cannot run and its
        // sensible-browser is a folder, so the search falls through to xdg-open.
        QTest::newRow("a file that cannot run and a folder are passed over")
            << m_decoys + ':' + m_xdgOnly << browser << m_xdgOnly + "/xdg-open";
        // The leading ':' makes the first PATH element empty, which means the current folder,
        // work, where a sensible-browser stub exists. BROWSER is set, so sensible-browser is
        // chosen and expected as ./sensible-browser.
        QTest::newRow("an empty entry is the current folder")
            << ':' + m_xdgOnly << browser << QByteArray("./sensible-browser");
    }

    // Each setting is split at its first '=', so "BROWSER=" sets an empty value. These variables
    // stay set until init unsets them before the next row. argv[0] is the part after the last '/',
    // so "./sensible-browser" gives "sensible-browser".
    void browserIsTheFirstFound()
    {
        QFETCH(QByteArray, path);
        QFETCH(Bytes, environment);
        QFETCH(QByteArray, program);
        for (const QByteArray &setting : std::as_const(environment)) {
            const qsizetype equals = setting.indexOf('=');
            qputenv(setting.first(equals).constData(), setting.sliced(equals + 1));
        }
        qputenv("PATH", path);
        const QByteArray address = "Http://example.com/";
        compareActions(decideTarget(address, SystemTargetProbe()),
            { Kind::Browser, address, program,
                { program.sliced(program.lastIndexOf('/') + 1), address } });
    }

    // Only what exists and what begins with a URI scheme reaches the opener; a name of nothing
    // starts nothing (Xfce's opener would show an error box for each).
    void whatReachesTheOpener_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<TargetAction>("expected");
        // Rows whose target should reach xdg-open as a Uri, unchanged. The target doubles as the
        // row's name.
        const auto same = [this](const QByteArray &target) {
            QTest::newRow(target.constData()) << target << opensOnDisk(Kind::Uri, target, target);
        };
        // Rows whose target should start nothing.
        const auto none = [](const QByteArray &target) {
            QTest::newRow(target.constData()) << target << nothing(target);
        };
        same("https://example.com/");
        same("HTTPS://EXAMPLE.COM/");
        same("http:/example.com/");
        same("mailto:someone@example.com");
        // A file: URI whose file is missing is still a Uri. Only .desktop targets get the
        // local-file reading.
        same("file:///no/such/file");
        same("ftp:x");
        // Two letters make a scheme, while the single-letter drive targets below ("C:", "c:") do
        // not.
        same("ab:two letters are a scheme");
        same("a1+b-c.d:every character a scheme may hold");
        none("C:\\Tools\\app.exe -quiet");
        none("C:\\Tools\\app.exe");
        none("c:/tools/app.exe");
        none("rem notepad.exe");
        none("rem /usr/bin/xterm");
        none("-not-there");
        none("--help");
        none("missing.txt");
        none(" http://example.com/");
        none("1ab:a scheme begins with a letter");
        none("a_b:no underscore in a scheme");
        none(":no scheme");
        none("plain"); // on PATH, but not executable
        none("missing.desktop"); // a name of an entry only
        // A target is one name and is never split at blanks. "program -quiet" names no file, so
        // nothing starts.
        QTest::newRow("a program's path followed by an argument")
            << m_stubs + "/tempoly-program -quiet" << nothing(m_stubs + "/tempoly-program -quiet");
        QTest::newRow("a document by its absolute path")
            << m_work + "/notes.txt"
            << opensOnDisk(Kind::Document, m_work + "/notes.txt", m_work + "/notes.txt");
        QTest::newRow("a document by its name") << QByteArray(
            "notes.txt") << opensOnDisk(Kind::Document, "notes.txt", m_work + "/notes.txt");
        QTest::newRow("a document whose name begins with '-'") << QByteArray(
            "-notes.txt") << opensOnDisk(Kind::Document, "-notes.txt", m_work + "/-notes.txt");
        QTest::newRow("a document whose name looks like a URL")
            << QByteArray("a:b") << opensOnDisk(Kind::Document, "a:b", m_work + "/a:b");
        QTest::newRow("a document whose name looks like a drive")
            << QByteArray("C:\\notes.txt")
            << opensOnDisk(Kind::Document, "C:\\notes.txt", m_work + "/C:\\notes.txt");
        QTest::newRow("a dangling link") << QByteArray(
            "dangling") << opensOnDisk(Kind::Document, "dangling", m_work + "/dangling");
        QTest::newRow("a folder") << QByteArray("tools")
                                  << opensOnDisk(Kind::Folder, "tools", m_work + "/tools");
        // The path is kept as written: work with "/./tools/" appended, not normalised.
        QTest::newRow("a folder by a relative path with a slash") << QByteArray(
            "./tools/") << opensOnDisk(Kind::Folder, "./tools/", m_work + "/./tools/");
        QTest::newRow("a folder by its absolute path")
            << m_work + "/tools" << opensOnDisk(Kind::Folder, m_work + "/tools", m_work + "/tools");
    }

    void whatReachesTheOpener()
    {
        QFETCH(QByteArray, target);
        QFETCH(TargetAction, expected);
        compareActions(decideTarget(target, SystemTargetProbe()), expected);
    }

    // A target is one name as written; one that names nothing so is read again without its
    // trailing blanks, then without one pair of double quotes, then with "~/" as the home folder.
    void writtenTargetsAndWhatStarts_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<TargetAction>("expected");
        // HOME here is m_home, set in initTestCase.
        const QByteArray home = m_home;
        const auto opens = [this](const QByteArray &name, const QByteArray &path) {
            return opensOnDisk(Kind::Document, name, path);
        };
        const QByteArray toolStub = m_stubs + "/tool-stub";
        // This name exists with its blank, so it is kept as written.
        QTest::newRow("a name that ends in a blank, as written")
            << QByteArray("blank.txt ") << opens("blank.txt ", m_work + "/blank.txt ");
        // Trailing blanks are removed all at once. "blank.txt  " becomes "blank.txt", even though
        // "blank.txt " exists on disk.
        QTest::newRow("two trailing blanks, one of them on disk")
            << QByteArray("blank.txt  ") << opens("blank.txt", m_work + "/blank.txt");
        QTest::newRow("trailing space and tab")
            << QByteArray("notes.txt \t ") << opens("notes.txt", m_work + "/notes.txt");
        // The trimmed name is found on PATH. argv[0] is the trimmed bare name, and the program is
        // the stub's absolute path.
        QTest::newRow("a program on PATH with a trailing blank")
            << QByteArray("tool-stub ") << program("tool-stub", toolStub);
        QTest::newRow("a path with spaces in quotes")
            << QByteArray("\"my notes.txt\"") << opens("my notes.txt", m_work + "/my notes.txt");
        // Quotes around an absolute program path are removed. The name and the program are then
        // the same path.
        QTest::newRow("a program's path in quotes")
            << '"' + toolStub + '"' << program(toolStub, toolStub);
        QTest::newRow("quotes, then blanks")
            << QByteArray("\"notes.txt\" \t") << opens("notes.txt", m_work + "/notes.txt");
        QTest::newRow("a file in the home folder")
            << QByteArray("~/notes.txt") << opens(home + "/notes.txt", home + "/notes.txt");
        QTest::newRow("quotes, blanks and the home folder") << QByteArray(
            "\"~/my notes.txt\"  ") << opens(home + "/my notes.txt", home + "/my notes.txt");
        QTest::newRow("the home folder itself")
            << QByteArray("~/") << opensOnDisk(Kind::Folder, home + '/', home + '/');
        // trusted.desktop has the execute bit, so the entry starts once the quotes are removed.
        QTest::newRow("a desktop entry in quotes")
            << "\"" + m_work + "/trusted.desktop\""
            << startsEntry(m_work + "/trusted.desktop", m_work + "/trusted.desktop");
        // A blank inside the quotes is not trimmed, an unclosed quote is not removed, "~root" is
        // not expanded, and "~/x.txt" names no file in home. Each of these starts nothing.
        for (const char *target :
            { "rem ~/notes.txt ", " notes.txt", "\"notes.txt \"", "'notes.txt'", "\"notes.txt",
                "\"\"notes.txt\"\"", "~", "~root/notes.txt", "$HOME/notes.txt", "~/x.txt" })
            QTest::newRow(target) << QByteArray(target) << nothing(target);
        // A URI is never trimmed, even when the name would be.
        QTest::newRow("a URI with a trailing blank stays as written")
            << QByteArray("mailto:someone@example.com ")
            << opensOnDisk(Kind::Uri, "mailto:someone@example.com ", "mailto:someone@example.com ");
    }

    void writtenTargetsAndWhatStarts()
    {
        QFETCH(QByteArray, target);
        QFETCH(TargetAction, expected);
        compareActions(decideTarget(target, SystemTargetProbe()), expected);
    }

    // A program starts by the name the target gives it, its path as exec would find it.
    void programsByTheirPath_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<TargetAction>("expected");
        // The same program reached four ways. The program field is the path as written, and for a
        // bare name the PATH result.
        const QByteArray absolute = m_stubs + "/tempoly-program";
        QTest::newRow("absolute path") << absolute << program(absolute, absolute);
        QTest::newRow("relative path") << QByteArray("tools/tempoly-program")
                                       << program("tools/tempoly-program", "tools/tempoly-program");
        // A leading "./" stays in both argv[0] and the program.
        QTest::newRow("path from the current folder")
            << QByteArray("./tempoly-program") << program("./tempoly-program", "./tempoly-program");
        // A bare name keeps argv[0] bare while the program is the absolute path found on PATH.
        QTest::newRow("bare name on PATH")
            << QByteArray("tempoly-program") << program("tempoly-program", absolute);
    }

    void programsByTheirPath()
    {
        QFETCH(QByteArray, target);
        QFETCH(TargetAction, expected);
        compareActions(decideTarget(target, SystemTargetProbe()), expected);
    }

    // On a FAT or NTFS drive, and out of many zip files, every file has the execute bit: only
    // what the system can execute starts, everything else opens as a document.
    void executeBitFiles_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("starts"); // as a program; otherwise it opens as a document

        // A real ELF file, named by an environment variable. The whole run aborts if it is unset
        // or unreadable.
        QFile elf(qEnvironmentVariable("TEMPOLY_ARGV_RECORDER"));
        if (!elf.open(QIODevice::ReadOnly))
            qFatal("no argument recorder program");
        QTest::newRow("text file") << QByteArray("x-notes.txt") << QByteArray("notes\r\n") << false;
        // Magic bytes that begin a file are not enough: only an ELF header or "#!" makes a
        // program.
        QTest::newRow("PDF") << QByteArray("x-paper.pdf") << QByteArray("%PDF-1.4\n%\xe2\xe3\n")
                             << false;
        QTest::newRow("no extension, no magic")
            << QByteArray("x-data") << QByteArray("\x01\x02\x03 data") << false;
        QTest::newRow("script without #!")
            << QByteArray("x-script.sh") << QByteArray("touch marker\n") << false;
        QTest::newRow("ELF program") << QByteArray("x-program") << elf.readAll() << true;
        QTest::newRow("#! script") << QByteArray("x-hashbang") << QByteArray(script) << true;
    }

    void executeBitFiles()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, starts);
        // Each row writes its file with the execute bit, and decides it by its absolute path, so
        // the name is its own path.
        const QByteArray path = m_work + '/' + name;
        writeBytes(path, content, executable);
        // A file that starts runs as itself; any other file goes to xdg-open as a document.
        compareActions(decideTarget(path, SystemTargetProbe()),
            starts ? program(path, path) : opensOnDisk(Kind::Document, path, path));
    }

    // A desktop entry is this desktop's shortcut: one the user trusts starts its application
    // through GLib's launcher; any other opens as a document, in the default text editor.
    void desktopEntriesStartWhereTrusted_data()
    {
        QTest::addColumn<QByteArray>("entry"); // where the entry is written
        QTest::addColumn<QByteArray>("target"); // what is launched: the entry, or a way to it
        QTest::addColumn<bool>("executeBit");
        QTest::addColumn<bool>("starts"); // its application; otherwise the text editor opens it
        QTest::addColumn<bool>("unsetDataHome"); // XDG_DATA_HOME unset: ~/.local/share it is
        const QByteArray mine = m_dataHome + "/applications/entry.desktop";
        const QByteArray elsewhere = m_work + "/entry.desktop";
        // Outside the data folders, the execute bit alone decides trust. Inside an applications
        // folder of XDG_DATA_HOME or XDG_DATA_DIRS, subfolders included, an entry is trusted
        // without it.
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
        // The relative "." element of XDG_DATA_DIRS resolves to work, yet its applications folder
        // gives no trust.
        QTest::newRow("below a relative data folder")
            << m_work + "/applications/entry.desktop" << m_work + "/applications/entry.desktop"
            << false << false << false;
        QTest::newRow("in a data folder, not its applications folder")
            << m_dataHome + "/entry.desktop" << m_dataHome + "/entry.desktop" << false << false
            << false;
        // ".." leaves the applications folder, so the entry is untrusted. The path passed to the
        // editor keeps the ".." as written.
        QTest::newRow("reached through the applications folder by ..")
            << m_dataHome + "/entry.desktop" << m_dataHome + "/applications/../entry.desktop"
            << false << false << false;
        // Trust follows the link to its target: a link inside the applications folder to an entry
        // elsewhere is not trusted, while the reverse case below is.
        QTest::newRow("a link in the applications folder to an entry elsewhere")
            << elsewhere << m_dataHome + "/applications/link.desktop" << false << false << false;
        QTest::newRow("a link elsewhere to an entry in the applications folder")
            << mine << m_work + "/link.desktop" << false << true << false;
        QTest::newRow("as a file: URI, without the execute bit")
            << elsewhere << "file://" + elsewhere << false << false << false;
        // %65 is decoded and localhost dropped, giving the entry's path. With the execute bit, the
        // entry starts.
        QTest::newRow("as a file://localhost URI with escapes, with the execute bit")
            << elsewhere << "file://localhost" + m_work + "/%65ntry.desktop" << true << true
            << false;
        QTest::newRow("named in capitals, without the execute bit")
            << m_work + "/ENTRY.DESKTOP" << m_work + "/ENTRY.DESKTOP" << false << false << false;
        // With XDG_DATA_HOME unset, HOME + "/.local/share" is the user's data folder, so its
        // applications folder grants trust.
        QTest::newRow("in ~/.local/share/applications, XDG_DATA_HOME unset")
            << m_home + "/.local/share/applications/entry.desktop"
            << m_home + "/.local/share/applications/entry.desktop" << false << true << true;
        QTest::newRow("in ~/.local/share/applications, XDG_DATA_HOME elsewhere")
            << m_home + "/.local/share/applications/entry.desktop"
            << m_home + "/.local/share/applications/entry.desktop" << false << false << false;
        // Once XDG_DATA_HOME is unset, m_dataHome is no longer a data folder, so its entry loses
        // trust.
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
        // Puts XDG_DATA_HOME back when the row ends, also when a QCOMPARE returns early.
        const auto restore = qScopeGuard([this] { qputenv("XDG_DATA_HOME", m_dataHome); });
        // Rows write entries into folders that setup did not create, such as applications/sub and
        // .local/share/applications.
        QVERIFY(QDir().mkpath(QFileInfo(QFile::decodeName(entry)).path()));
        writeBytes(entry, desktopEntry(), executeBit ? executable : plain);
        // Only the two link rows create a link. It is named by the target and points to the entry.
        const QByteArray link = target.endsWith("/link.desktop") ? target : QByteArray();
        if (!link.isEmpty())
            QCOMPARE(::symlink(entry.constData(), link.constData()), 0);
        // Entry paths are reused by later rows with other modes, so each row's files are removed
        // when it ends.
        const auto removeAll = qScopeGuard([&] {
            ::unlink(entry.constData());
            if (!link.isEmpty())
                ::unlink(link.constData());
        });
        // A file: URI names the entry by its path; any other target is the entry's name.
        const QByteArray name = target.startsWith("file:") ? entry : target;
        // The relative target "entry.desktop" is expected resolved against work, the current
        // folder.
        const QByteArray path = name.startsWith('/') ? name : m_work + '/' + name;
        compareActions(decideTarget(target, SystemTargetProbe()),
            starts ? startsEntry(name, path) : editsEntry(name, editorEntry(), path));
    }

    // An entry the user does not trust opens in the default application for plain text, found
    // as the desktop finds it; never through an opener that would read it as an entry.
    void untrustedEntriesOpenInTheTextEditor_data()
    {
        QTest::addColumn<Bytes>("files"); // path, then content, for each list
        QTest::addColumn<QByteArray>("desktop"); // XDG_CURRENT_DESKTOP
        QTest::addColumn<QByteArray>("editor"); // the entry file that opens it; empty: none
        // The four lists and the cache the rows may write. Their order of priority is what the
        // rows check.
        const QByteArray user = m_configHome + "/mimeapps.list";
        const QByteArray system = m_configDir + "/mimeapps.list";
        const QByteArray userData = m_dataHome + "/applications/mimeapps.list";
        const QByteArray systemData = m_dataDir + "/applications/mimeapps.list";
        const QByteArray cache = m_dataDir + "/applications/mimeinfo.cache";
        const QByteArray defaults = "[Default Applications]\ntext/plain=";
        const QByteArray added = "[Added Associations]\ntext/plain=";
        const QByteArray a = editorEntry();
        const QByteArray b = m_dataHome + "/applications/b.desktop";
        const QByteArray c = m_dataDir + "/applications/vendor/c.desktop";
        QTest::newRow("the user's default")
            << Bytes { user, defaults + "b.desktop\n" } << QByteArray() << b;
        // A default that is not installed is passed over for the next name in the same list.
        QTest::newRow("the first default that is installed")
            << Bytes { user, defaults + "missing.desktop;b.desktop;\n" } << QByteArray() << b;
        QTest::newRow("blanks and CR LF around the names") << Bytes { user,
            "[Default Applications]\r\n text/plain = missing.desktop ; b.desktop \r\n" }
                                                           << QByteArray() << b;
        // With XDG_CURRENT_DESKTOP "X-Other:XFCE", the lower-cased xfce-mimeapps.list is read
        // before mimeapps.list, so its a wins over the common list's b.
        QTest::newRow("the current desktop's list before the common one") << Bytes { user,
            defaults + "b.desktop\n", m_configHome + "/xfce-mimeapps.list",
            defaults + "a.desktop\n" } << QByteArray("X-Other:XFCE") << a;
        QTest::newRow("another desktop's list is passed over") << Bytes { user,
            defaults + "b.desktop\n", m_configHome + "/gnome-mimeapps.list",
            defaults + "a.desktop\n" } << QByteArray("XFCE") << b;
        QTest::newRow("the user's list before the system's")
            << Bytes { user, defaults + "b.desktop\n", system, defaults + "a.desktop\n" }
            << QByteArray() << b;
        // The ID vendor-c.desktop finds vendor/c.desktop below the applications folder.
        QTest::newRow("a system default, in a vendor folder")
            << Bytes { system, defaults + "vendor-c.desktop\n" } << QByteArray() << c;
        // Any configuration folder's list beats the applications folders' lists, so the system's b
        // wins over the user's data list.
        QTest::newRow("the configuration's list before the applications folders'")
            << Bytes { userData, defaults + "a.desktop\n", system, defaults + "b.desktop\n" }
            << QByteArray() << b;
        QTest::newRow("a default in the user's applications folder")
            << Bytes { userData, defaults + "b.desktop\n" } << QByteArray() << b;
        // A default anywhere beats an added association, even one in the user's own list.
        QTest::newRow("any default before an added association")
            << Bytes { user, added + "a.desktop\n", systemData, defaults + "b.desktop\n" }
            << QByteArray() << b;
        QTest::newRow("an added association without a default")
            << Bytes { user, added + "b.desktop\n" } << QByteArray() << b;
        QTest::newRow("the cache when no list names one")
            << Bytes { cache, "[MIME Cache]\ntext/html=a.desktop;\ntext/plain=b.desktop;\n" }
            << QByteArray() << b;
        // The cache lists b then a, but the user's list removes b, which leaves a.
        QTest::newRow("an association removed from the cache")
            << Bytes { cache, "[MIME Cache]\ntext/plain=b.desktop;a.desktop;\n", user,
                   "[Removed Associations]\ntext/plain=b.desktop\n" }
            << QByteArray() << a;
        QTest::newRow("no list") << Bytes {} << QByteArray() << QByteArray();
        QTest::newRow("a default for another type") << Bytes { user,
            "[Default Applications]\ntext/html=b.desktop\ntext/plainer=b.desktop\n" }
                                                    << QByteArray() << QByteArray();
        QTest::newRow("the type in another group")
            << Bytes { user, "[Other]\ntext/plain=b.desktop\n" } << QByteArray() << QByteArray();
        QTest::newRow("a default that is not installed")
            << Bytes { user, defaults + "missing.desktop\n" } << QByteArray() << QByteArray();
        // A list that names the untrusted entry by its own path picks no editor, so nothing is
        // launched.
        QTest::newRow("a default named by the entry's own path")
            << Bytes { user, defaults + m_untrusted + "\n" } << QByteArray() << QByteArray();
    }

    void untrustedEntriesOpenInTheTextEditor()
    {
        QFETCH(Bytes, files);
        QFETCH(QByteArray, desktop);
        QFETCH(QByteArray, editor);
        ::unlink((m_configHome + "/mimeapps.list").constData());
        const auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < files.size(); i += 2)
                ::unlink(files.at(i).constData());
            writeDefaultEditor();
        });
        // Files come in path and content pairs, and the i + 1 bound stops an odd trailing path
        // from being read as a pair.
        for (qsizetype i = 0; i + 1 < files.size(); i += 2)
            writeBytes(files.at(i), files.at(i + 1), plain);
        // Set only for rows that name a desktop; init unsets it before the next row.
        if (!desktop.isEmpty())
            qputenv("XDG_CURRENT_DESKTOP", desktop);
        // No editor found means nothing starts: the entry never goes to an opener instead.
        compareActions(decideTarget(m_untrusted, SystemTargetProbe()),
            editor.isEmpty() ? nothing(m_untrusted) : editsEntry(m_untrusted, editor, m_untrusted));
    }

    // Older task files hold their targets in code page 936, while names on disk and addresses
    // are UTF-8: such a target reaches its file, program or page in UTF-8, unless its bytes name
    // something as they stand.
    void legacyTargetsGoInUtf8_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<TargetAction>("expected");
        // A document in work, named in the form the row expects after any conversion.
        const auto opens = [this](const QByteArray &name) {
            return opensOnDisk(Kind::Document, name, m_work + '/' + name);
        };
        const QByteArray tool = m_work + '/' + tools + "/tool";
        // Only the UTF-8 spelling of the file exists, so the target is converted.
        QTest::newRow("a document named in UTF-8")
            << notepad936 + ".txt" << opens(notepad + ".txt");
        // Both spellings exist, and the raw code page 936 bytes name a file as they stand, so they
        // win.
        QTest::newRow("a legacy name on disk comes first")
            << report936 + ".txt" << opens(report936 + ".txt");
        // The folder exists only in UTF-8, so both the program and argv[0] are the converted path.
        QTest::newRow("a program in a folder named in UTF-8")
            << m_work + '/' + tools936 + "/tool" << program(tool, tool);
        // Even when nothing is found, the name in the result is converted to UTF-8.
        QTest::newRow("a name of nothing") << report936 << nothing(report);
        QTest::newRow("a URI") << "mailto:" + report936
                               << opensOnDisk(Kind::Uri, "mailto:" + report, "mailto:" + report);
        // The two leading code page 936 bytes are expected to become the three UTF-8 bytes notepad
        // starts with. The final 0xff byte, which the row name calls no character, stays as it is.
        const QByteArray kept = "x-tempoly:" + notepad.first(3) + "\xff";
        QTest::newRow("bytes that are no character stay")
            << "x-tempoly:" + notepad936.first(2) + "\xff" << opensOnDisk(Kind::Uri, kept, kept);
        QTest::newRow("in quotes with a trailing blank, named in UTF-8")
            << '"' + notepad936 + ".txt\" " << opens(notepad + ".txt");
        QTest::newRow("in quotes with a trailing blank, a legacy name on disk")
            << '"' + report936 + ".txt\" " << opens(report936 + ".txt");
        QTest::newRow("a web address")
            << "http://example.com/" + report936
            << TargetAction { Kind::Browser, "http://example.com/" + report,
                   m_stubs + "/x-www-browser",
                   { "x-www-browser", "http://example.com/" + report } };
    }

    void legacyTargetsGoInUtf8()
    {
        QFETCH(QByteArray, target);
        QFETCH(TargetAction, expected);
        compareActions(decideTarget(target, SystemTargetProbe()), expected);
    }

    void nothingIsLaunched_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("empty") << m_stubs << QByteArray("");
        // Appending '\0' as a char keeps it in the array, so the NUL sits before the trailing "x".
        QTest::newRow("NUL byte in a program's path")
            << m_stubs << m_stubs + "/tempoly-program" + '\0' + "x";
        // The explicit length 10 keeps the trailing NUL as part of the name.
        QTest::newRow("NUL byte in a document's name") << m_stubs << QByteArray("notes.txt\0", 10);
        QTest::newRow("NUL byte in a web address")
            << m_stubs << QByteArray("http://example.com/\0x", 21);
        QTest::newRow("no xdg-open") << m_empty << QByteArray("mailto:someone@example.com");
        // The decoys folder has no xdg-open, so even an existing document opens nowhere.
        QTest::newRow("no xdg-open for a document") << m_decoys << QByteArray("notes.txt");
        QTest::newRow("no browser") << m_decoys << QByteArray("http://example.com/");
        // sensible-browser is the only helper, and it finds no browser because init left BROWSER
        // unset. With no xdg-open, nothing starts.
        QTest::newRow("a sensible-browser that finds no browser, and no xdg-open")
            << m_sensibleAlone << QByteArray("http://example.com/");
        // xdg-open is present but gio is not. An untrusted entry is never handed to xdg-open,
        // which would read it as an entry.
        QTest::newRow("an untrusted desktop entry without gio, xdg-open there")
            << m_xdgOnly << m_untrusted;
    }

    // Each row runs with its own PATH and expects no action, with the name kept exactly as given.
    void nothingIsLaunched()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, target);
        qputenv("PATH", path);
        compareActions(decideTarget(target, SystemTargetProbe()), nothing(target));
    }
};

// Runs the tests with a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestTargetAction)
#include "tst_targetaction.moc"
