#include "platform/targetprobe.h"
#include "runner/targetaction.h"

#include <QHash>
#include <QSet>
#include <QTest>

using Kind = TargetAction::Kind;
using Bytes = QByteArrayList;

namespace {

// A file system of a few names, told by a table: what each path is, which are programs.
class FakeProbe final : public TargetProbe
{
public:
    QHash<QByteArray, TargetProbe::Kind> paths; // links followed; a dangling link is Other
    QSet<QByteArray> executable; // regular files with the execute bit
    QSet<QByteArray> programHeader; // of those, the ones that begin with ELF or #!
    QSet<QByteArray> trusted;
    QHash<QByteArray, QByteArray> onPath; // bare name -> path
    QByteArray textEntry = "/usr/share/applications/editor.desktop";
    bool sensible = false;

    bool exists(const QByteArray &path) const override { return paths.contains(path); }
    TargetProbe::Kind kind(const QByteArray &path) const override
    {
        return paths.value(path, TargetProbe::Kind::Missing);
    }
    bool isExecutableFile(const QByteArray &path) const override
    {
        return executable.contains(path);
    }
    bool hasProgramHeader(const QByteArray &path) const override
    {
        return programHeader.contains(path);
    }
    bool isTrustedEntry(const QByteArray &path) const override { return trusted.contains(path); }
    QByteArray findProgram(const QByteArray &name) const override { return onPath.value(name); }
    QByteArray defaultTextEntry() const override { return textEntry; }
    bool sensibleBrowserWorks() const override { return sensible; }
    QByteArray homeFolder() const override { return "/home/u"; }
    QByteArray currentFolder() const override { return "/work"; }
};

FakeProbe desktop()
{
    using K = TargetProbe::Kind;
    FakeProbe probe;
    probe.onPath = { { "xdg-open", "/usr/bin/xdg-open" }, { "gio", "/usr/bin/gio" },
        { "x-www-browser", "/usr/bin/x-www-browser" }, { "editor", "/usr/bin/editor" },
        { "notes-x", "/usr/bin/notes-x" } };
    for (const QByteArray &program : probe.onPath)
        probe.paths.insert(program, K::RegularFile);
    probe.executable = { "/usr/bin/editor", "tools/run", "/usr/bin/notes-x", "x-notes.txt" };
    probe.programHeader = { "/usr/bin/editor", "tools/run" };
    probe.paths.insert("notes.txt", K::RegularFile);
    probe.paths.insert("x-notes.txt", K::RegularFile);
    probe.paths.insert("-rf", K::RegularFile);
    probe.paths.insert("http:x", K::RegularFile);
    probe.paths.insert("C:\\x", K::RegularFile);
    probe.paths.insert("dangling", K::Other);
    probe.paths.insert("tools", K::Folder);
    probe.paths.insert("tools/run", K::RegularFile);
    probe.paths.insert("name ", K::RegularFile);
    probe.paths.insert("with space", K::RegularFile);
    probe.paths.insert("/home/u/notes.txt", K::RegularFile);
    probe.paths.insert("/home/u/", K::Folder);
    probe.paths.insert("app.desktop", K::RegularFile);
    probe.paths.insert("/apps/menu.desktop", K::RegularFile);
    probe.paths.insert("/apps/MENU.DESKTOP", K::RegularFile);
    probe.paths.insert("\xe6\x8a\xa5\xe5\x91\x8a.txt", K::RegularFile); // 报告.txt in UTF-8
    probe.paths.insert("\xb9\xa4\xbe\xdf", K::Folder); // 工具 in code page 936, on disk
    probe.trusted = { "/apps/menu.desktop" };
    return probe;
}

TargetAction opens(Kind kind, const QByteArray &name, const QByteArray &argument)
{
    return { kind, name, "/usr/bin/xdg-open", { "xdg-open", argument } };
}

TargetAction nothing(const QByteArray &name)
{
    return { Kind::Nothing, name, {}, {} };
}

} // namespace

Q_DECLARE_METATYPE(TargetAction)

class TestTargetAction : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<TargetAction>("expected");
        const QByteArray report936 = "\xb1\xa8\xb8\xe6.txt";
        const QByteArray report = "\xe6\x8a\xa5\xe5\x91\x8a.txt";

        QTest::newRow("web address, any case")
            << QByteArray("hTtP://example.com/?a=1")
            << TargetAction { Kind::Browser, "hTtP://example.com/?a=1", "/usr/bin/x-www-browser",
                   { "x-www-browser", "hTtP://example.com/?a=1" } };
        QTest::newRow("web address in code page 936 goes in UTF-8")
            << "http://x/" + report936
            << TargetAction { Kind::Browser, "http://x/" + report, "/usr/bin/x-www-browser",
                   { "x-www-browser", "http://x/" + report } };
        QTest::newRow("a program by its path")
            << QByteArray("tools/run")
            << TargetAction { Kind::Program, "tools/run", "tools/run", { "tools/run" } };
        QTest::newRow("a program by its bare name on PATH") << QByteArray(
            "editor") << TargetAction { Kind::Program, "editor", "/usr/bin/editor", { "editor" } };
        QTest::newRow("a program with a trailing blank")
            << QByteArray("editor \t")
            << TargetAction { Kind::Program, "editor", "/usr/bin/editor", { "editor" } };
        QTest::newRow("execute bit without a program header is a document") << QByteArray(
            "x-notes.txt") << opens(Kind::Document, "x-notes.txt", "/work/x-notes.txt");
        QTest::newRow("a bare name on PATH without a program header opens by its path")
            << QByteArray("notes-x")
            << opens(Kind::Document, "/usr/bin/notes-x", "/usr/bin/notes-x");
        QTest::newRow("a document by its name")
            << QByteArray("notes.txt") << opens(Kind::Document, "notes.txt", "/work/notes.txt");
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
        QTest::newRow("a name that ends in a blank, as written")
            << QByteArray("name ") << opens(Kind::Document, "name ", "/work/name ");
        QTest::newRow("a path with spaces in quotes") << QByteArray(
            "\"with space\" ") << opens(Kind::Document, "with space", "/work/with space");
        QTest::newRow("a file in the home folder") << QByteArray(
            "\"~/notes.txt\"\t") << opens(Kind::Document, "/home/u/notes.txt", "/home/u/notes.txt");
        QTest::newRow("the home folder itself")
            << QByteArray("~/") << opens(Kind::Folder, "/home/u/", "/home/u/");
        QTest::newRow("a legacy name in UTF-8 on disk")
            << report936 << opens(Kind::Document, report, "/work/" + report);
        QTest::newRow("a legacy name on disk comes first")
            << QByteArray("\xb9\xa4\xbe\xdf")
            << opens(Kind::Folder, "\xb9\xa4\xbe\xdf", "/work/\xb9\xa4\xbe\xdf");
        QTest::newRow("a URI") << QByteArray("mailto:a@example.com")
                               << opens(Kind::Uri, "mailto:a@example.com", "mailto:a@example.com");
        QTest::newRow("a URI with a trailing blank stays as written")
            << QByteArray("mailto:a ") << opens(Kind::Uri, "mailto:a ", "mailto:a ");
        QTest::newRow("a URI in code page 936 goes in UTF-8")
            << "mailto:" + report936 << opens(Kind::Uri, "mailto:" + report, "mailto:" + report);
        QTest::newRow("a trusted desktop entry")
            << QByteArray("/apps/menu.desktop")
            << TargetAction { Kind::DesktopEntry, "/apps/menu.desktop", "/usr/bin/gio",
                   { "gio", "launch", "/apps/menu.desktop" } };
        QTest::newRow("an untrusted entry opens in the text editor")
            << QByteArray("app.desktop")
            << TargetAction { Kind::Document, "app.desktop", "/usr/bin/gio",
                   { "gio", "launch", "/usr/share/applications/editor.desktop",
                       "/work/app.desktop" } };
        QTest::newRow("an entry named in capitals is an entry")
            << QByteArray("/apps/MENU.DESKTOP")
            << TargetAction { Kind::Document, "/apps/MENU.DESKTOP", "/usr/bin/gio",
                   { "gio", "launch", "/usr/share/applications/editor.desktop",
                       "/apps/MENU.DESKTOP" } };
        QTest::newRow("a file: URI of an entry follows the entry's rules")
            << QByteArray("file://localhost/apps/men%75.desktop")
            << TargetAction { Kind::DesktopEntry, "/apps/menu.desktop", "/usr/bin/gio",
                   { "gio", "launch", "/apps/menu.desktop" } };
        QTest::newRow("a file: URI of another host is a URI")
            << QByteArray("file://host/apps/menu.desktop")
            << opens(Kind::Uri, "file://host/apps/menu.desktop", "file://host/apps/menu.desktop");
        QTest::newRow("a name of an entry only is nothing")
            << QByteArray("missing.desktop") << nothing("missing.desktop");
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
        QTest::newRow("NUL byte in a program's path")
            << QByteArray("tools/run\0x", 11) << nothing(QByteArray("tools/run\0x", 11));
        QTest::newRow("NUL byte in a web address")
            << QByteArray("http://a\0b", 10) << nothing(QByteArray("http://a\0b", 10));
    }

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

    void missingHelpers_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("missing");
        QTest::addColumn<TargetAction>("expected");
        QTest::newRow("no xdg-open for a URI")
            << QByteArray("mailto:a") << QByteArray("xdg-open") << nothing("mailto:a");
        QTest::newRow("no xdg-open for a document")
            << QByteArray("notes.txt") << QByteArray("xdg-open") << nothing("notes.txt");
        QTest::newRow("no gio: a trusted entry opens as a file")
            << QByteArray("/apps/menu.desktop") << QByteArray("gio")
            << opens(Kind::Document, "/apps/menu.desktop", "/apps/menu.desktop");
        QTest::newRow("no gio: an untrusted entry opens nowhere")
            << QByteArray("app.desktop") << QByteArray("gio") << nothing("app.desktop");
        QTest::newRow("no text editor: an untrusted entry opens nowhere")
            << QByteArray("app.desktop") << QByteArray("text editor") << nothing("app.desktop");
        QTest::newRow("no x-www-browser, sensible-browser finds none: xdg-open")
            << QByteArray("http://a") << QByteArray("x-www-browser")
            << TargetAction { Kind::Browser, "http://a", "/usr/bin/xdg-open",
                   { "xdg-open", "http://a" } };
        QTest::newRow("no browser at all")
            << QByteArray("http://a") << QByteArray("every browser") << nothing("http://a");
    }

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

    void sensibleBrowserWhereItFindsOne()
    {
        FakeProbe probe = desktop();
        probe.onPath.remove("x-www-browser");
        probe.onPath.insert("sensible-browser", "/usr/bin/sensible-browser");
        probe.sensible = true;
        QCOMPARE(
            decideTarget("http://a", probe).arguments, (Bytes { "sensible-browser", "http://a" }));
    }

    void aRefusedProgramOpensAsADocument()
    {
        QCOMPARE(openAsDocument("tools/run", desktop()).arguments,
            (Bytes { "xdg-open", "/work/tools/run" }));
    }
};

QTEST_GUILESS_MAIN(TestTargetAction)
#include "tst_targetaction.moc"
