// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/error.h"
#include "platform/xdg.h"
#include "storage/filetype.h"
#include "support/files.h"
#include "support/need.h"
#include "support/processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>
#include <sys/stat.h>

namespace {

// Tests how the task file type is registered for desktops. registerFileType writes a MIME package,
// icons, an association desktop entry and a mimeapps.list default below the XDG data and config
// homes, then starts a MIME cache update that it does not wait for. init points XDG_DATA_HOME and
// XDG_CONFIG_HOME at a fresh temporary folder for each test, so every test starts from an empty
// tree that the path helpers resolve into. Most tests run registerAndWait and then read the files
// back, compare inode and mtime stamps to show nothing was rewritten, or run the desktop tools on
// the result. The pure helpers Xdg::execArgument, Xdg::withDefaultApplication and the base folder
// lookups are checked table by table against the type name held here.
const QByteArray type = "application/x-tempoly-task";

// An unreadable or missing file gives an empty array, so it compares equal to an empty file; tests
// that need the difference check existence on their own.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Parent folders are made first. A failing QVERIFY or QCOMPARE returns only from this helper: the
// failure is recorded, but the caller keeps running.
void store(const QString &path, const QByteArray &data)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// What changes when a file is written: atomic replacement gives it a new inode.
struct Stamp
{
    // Both fields stay zero when stat fails, so a missing file's stamp equals a default Stamp.
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    // Both fields are compared together: a rename onto the path changes the inode, and an in-place
    // rewrite changes the mtime.
    bool operator==(const Stamp &) const = default;
};

// Seconds and nanoseconds are joined into one count; for example 2 s and 5 ns give 2000000005. A
// path that stat cannot reach gives {0, 0}.
Stamp stampOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec };
}

// Every file below folder with its stamp.
QMap<QString, Stamp> stampsBelow(const QString &folder)
{
    QMap<QString, Stamp> stamps;
    // Hidden includes dot files, and Subdirectories walks the whole tree. Only files are listed,
    // so a folder created empty leaves no trace in the map.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        stamps.insert(path, stampOf(path));
    }
    return stamps;
}

// Runs a desktop tool with our XDG folders, outside any desktop session, and returns its output.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing the session variables keeps tools such as xdg-mime on their generic path, which
    // reads the XDG folders set by init rather than a desktop's own configuration.
    for (const char *variable : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
             "GNOME_DESKTOP_SESSION_ID" })
        environment.remove(QString::fromLatin1(variable));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A tool that runs past 30 seconds or crashes gives a marker text instead of output, so the
    // comparison that follows fails readably rather than hanging. Standard error is appended, so a
    // complaint on either stream spoils a comparison with an empty array.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return "<" + program.toUtf8() + " did not finish>";
    return process.readAllStandardOutput() + process.readAllStandardError();
}

} // namespace

// Each private slot is a QTest test function. A slot ending in _data fills the table that the
// same-named test reads row by row through QFETCH, and init runs before each test function and
// each data row.
class TestFileType : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void baseFolders_data();
    void baseFolders();

    void writesTheAssociation();
    void desktopToolsSeeIt();
    void secondStartWritesNothing();
    void wrongFilesAreRepaired();
    void earlierStartEntry_data();
    void earlierStartEntry();
    void staleMimeCacheIsRebuilt();
    void mimeCacheUpdateIsNotWaitedFor();
    void refusedWriteStops_data();
    void refusedWriteStops();

    void execArgument_data();
    void execArgument();
    void defaultApplication_data();
    void defaultApplication();
    void sharedMimeappsListKeepsItsLines();

private:
    // The start-up does not wait for the MIME cache update it starts: this does, and answers
    // whether the update ended (and was reaped) in time.
    static bool registerAndWait()
    {
        registerFileType();
        // qWaitFor keeps the event loop running between polls and gives up after 20 seconds,
        // returning false.
        return QTest::qWaitFor([] { return childProcesses().isEmpty(); }, 20'000);
    }

    // These paths are built from the same root that init gives XDG_DATA_HOME and XDG_CONFIG_HOME,
    // so they name the files the registration writes.
    QString dataPath(const QString &name) const { return m_root->filePath("data/" + name); }
    QString configPath(const QString &name) const { return m_root->filePath("config/" + name); }
    QString packagePath() const { return dataPath("mime/packages/tempoly.xml"); }
    QString desktopPath() const { return dataPath("applications/tempoly-open.desktop"); }
    QString menuEntryPath() const { return dataPath("applications/tempoly.desktop"); }
    QString mimeappsPath() const { return configPath("mimeapps.list"); }

    // Replaced in every init. Destroying the previous QTemporaryDir removes its folder and
    // everything the previous test wrote.
    std::unique_ptr<QTemporaryDir> m_root;
    // When this is false, tests that depend on update-mime-database skip themselves or leave out
    // their cache checks.
    bool m_haveUpdateTool = false;
};

void TestFileType::init()
{
    // Every test gets XDG folders of its own, not yet created.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Only the variables are set here. The data and config folders are left for the registration
    // to create, which refusedWriteStops relies on when it puts a file where one of them goes.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root->filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root->filePath("config")));
    m_haveUpdateTool = haveCheckTool(QStringLiteral("update-mime-database"));
}

void TestFileType::baseFolders_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value"); // a null array: unset
    QTest::addColumn<QString>("expected"); // relative: below HOME

    // Each variable gets five rows. For example, "XDG_CONFIG_HOME relative" sets x/y and expects
    // HOME/.config, because a relative value is treated like an unset one.
    for (const QByteArray variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME" }) {
        const QString fallback = variable == "XDG_DATA_HOME" ? ".local/share" : ".config";
        QTest::addRow("%s absolute", variable.constData())
            << variable << QByteArray("/x/y z") << "/x/y z";
        QTest::addRow("%s with trailing slash", variable.constData())
            << variable << QByteArray("/x/y/") << "/x/y";
        QTest::addRow("%s unset", variable.constData()) << variable << QByteArray() << fallback;
        QTest::addRow("%s empty", variable.constData()) << variable << QByteArray("") << fallback;
        QTest::addRow("%s relative", variable.constData())
            << variable << QByteArray("x/y") << fallback;
    }
}

void TestFileType::baseFolders()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    // A null QByteArray unsets the variable, while an empty, non-null one sets it to the empty
    // string; the unset and empty rows depend on this difference.
    if (value.isNull())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), value);
    // Fallbacks are stored relative so the table does not depend on the home folder; here
    // ".config" becomes HOME/.config.
    if (QDir::isRelativePath(expected))
        expected = QDir::homePath() + '/' + expected;
    // The variable name picks which lookup is compared, so one table covers both.
    QCOMPARE(variable == "XDG_DATA_HOME" ? Xdg::dataHome() : Xdg::configHome(), expected);
}

void TestFileType::writesTheAssociation()
{
    // Every check below needs the registration, including its MIME cache update, to have finished
    // before any file is read.
    QVERIFY(registerAndWait());

    // The MIME package: our type for *.lst, with its name and icon.
    QXmlStreamReader xml(contents(packagePath()));
    QString mimeType, glob, icon;
    QMap<QString, QString> comments; // by language, "" for the one without
    // Every start element is scanned rather than following the tree, so the checks hold wherever
    // the elements are nested. A later element with the same name overwrites an earlier one.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-info"))
            QCOMPARE(xml.namespaceUri(),
                QLatin1String("http://www.freedesktop.org/standards/shared-mime-info"));
        else if (xml.name() == QLatin1String("mime-type"))
            mimeType = xml.attributes().value("type").toString();
        else if (xml.name() == QLatin1String("glob"))
            glob = xml.attributes().value("pattern").toString();
        else if (xml.name() == QLatin1String("comment")) {
            // The language is read from the xml:lang attribute by namespace URI, not by prefix. A
            // comment without it lands under the empty key.
            const QString language
                = xml.attributes().value("http://www.w3.org/XML/1998/namespace", "lang").toString();
            comments.insert(language, xml.readElementText());
        } else if (xml.name() == QLatin1String("icon"))
            icon = xml.attributes().value("name").toString();
    }
    // Parse errors are checked before the values, so a malformed package reports the parser's
    // message instead of a puzzling mismatch.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(mimeType, QString::fromLatin1(type));
    QCOMPARE(glob, QStringLiteral("*.lst"));
    const QMap<QString, QString> names { { QString(), QStringLiteral("Tempoly Script File") },
        { QStringLiteral("zh_CN"), QStringLiteral("Tempoly的任务") } };
    // The whole map is compared, so an extra language in the package fails the test as surely as a
    // wrong name does.
    QCOMPARE(comments, names);
    QCOMPARE(icon, QStringLiteral("application-x-tempoly-task"));

    // The icons are the ones the program ships.
    const QString source = qEnvironmentVariable("TEMPOLY_SOURCE_DIR");
    // TEMPOLY_SOURCE_DIR must be set for the test run, because the installed icons are compared
    // byte for byte with the source tree's copies.
    QVERIFY(!source.isEmpty());
    QCOMPARE(contents(dataPath("icons/hicolor/scalable/mimetypes/application-x-tempoly-task.svg")),
        contents(source + "/data/icons/application-x-tempoly-task.svg"));
    QCOMPARE(contents(dataPath("icons/hicolor/scalable/apps/tempoly.svg")),
        contents(source + "/data/icons/tempoly.svg"));
    // contents gives an empty array for an unreadable file, so without this check the comparisons
    // above would pass if neither icon could be read.
    QVERIFY(!contents(source + "/data/icons/tempoly.svg").isEmpty());

    // The association entry starts this very executable with the file, and menus leave it out.
    const QList<QByteArray> entry = contents(desktopPath()).split('\n');
    QCOMPARE(entry.value(0), QByteArray("[Desktop Entry]"));
    const QByteArray exe = QFile::encodeName(QCoreApplication::applicationFilePath());
    // The expected Exec line assumes an unquoted path. A path with a space or backslash would be
    // quoted by execArgument, so the test stops here rather than comparing against the wrong form.
    QVERIFY(!exe.contains(' ') && !exe.contains('\\'));
    // Each line must be present whole; the order of the lines and any extra lines are not checked.
    for (const QByteArray &line : { "Exec=" + exe + " %f", QByteArray("Type=Application"),
             QByteArray("Name=Tempoly"), "MimeType=" + type + ';', QByteArray("Icon=tempoly"),
             QByteArray("Terminal=false"), QByteArray("NoDisplay=true") })
        QVERIFY2(entry.contains(line), line.constData());
    // The menu entry is the install's, never a start's.
    QVERIFY(!QFileInfo::exists(menuEntryPath()));
    // Validation runs only where the tool is installed, and any output at all counts as a
    // complaint.
    if (haveCheckTool(QStringLiteral("desktop-file-validate")))
        QCOMPARE(runTool(QStringLiteral("desktop-file-validate"), { desktopPath() }), QByteArray());

    // The entry is the type's default application.
    QCOMPARE(
        contents(mimeappsPath()), "[Default Applications]\n" + type + "=tempoly-open.desktop\n");

    // globs2 exists only after update-mime-database has run, which registerAndWait has waited for.
    if (m_haveUpdateTool)
        QVERIFY(contents(dataPath("mime/globs2")).contains(type + ":*.lst"));
}

void TestFileType::desktopToolsSeeIt()
{
    // findExecutable gives an empty string when the program is not on PATH.
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    TEMPOLY_NEED(!xdgMime.isEmpty() && m_haveUpdateTool,
        "needs xdg-mime (xdg-utils) and update-mime-database (shared-mime-info)");
    QVERIFY(registerAndWait());
    const QString task = m_root->filePath("daily task.lst");
    store(task, "5\r\nfirefox\r\n");
    // The answers are trimmed because the tool ends them with a line break. The task's name
    // contains a space, so the path also has to reach the tool intact.
    QCOMPARE(runTool(xdgMime, { "query", "filetype", task }).trimmed(), type);
    QCOMPARE(runTool(xdgMime, { "query", "default", QString::fromLatin1(type) }).trimmed(),
        QByteArray("tempoly-open.desktop"));

    // The type's name in the session's language, as Qt's file dialogs and KDE's file managers
    // read it from the compiled database (GLib's reading takes the same entries).
    const QLocale before;
    // The comment is looked up in the default locale at the time of each call, so each lookup
    // follows its own setDefault. The original locale is restored before comparing, so a failed
    // comparison does not leave later tests in another language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString chinese = QMimeDatabase().mimeTypeForName(QString::fromLatin1(type)).comment();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString english = QMimeDatabase().mimeTypeForName(QString::fromLatin1(type)).comment();
    QLocale::setDefault(before);
    QCOMPARE(chinese, QStringLiteral("Tempoly的任务"));
    QCOMPARE(english, QStringLiteral("Tempoly Script File"));
}

void TestFileType::secondStartWritesNothing()
{
    QVERIFY(registerAndWait());
    const QMap<QString, Stamp> before = stampsBelow(m_root->path());
    QVERIFY(before.contains(packagePath()));
    QVERIFY(before.contains(desktopPath()));
    QVERIFY(before.contains(mimeappsPath()));
    // The cache exists only when the update tool ran, so its presence must match m_haveUpdateTool.
    QCOMPARE(before.contains(dataPath("mime/mime.cache")), m_haveUpdateTool);

    // This is a second registration over the same folders. Rewriting a file would change its
    // mtime, replacing it would change its inode, and adding a file would change the key set.
    QVERIFY(registerAndWait());
    // Not one file written, replaced or added; the MIME cache was not rebuilt.
    QCOMPARE(stampsBelow(m_root->path()), before);
}

void TestFileType::wrongFilesAreRepaired()
{
    QVERIFY(registerAndWait());
    // The correct contents are saved first so the repair can be checked byte for byte.
    const QByteArray entry = contents(desktopPath());
    const QByteArray package = contents(packagePath());
    store(desktopPath(), "[Desktop Entry]\nExec=/old/place/tempoly %f\n");
    // The package differs by only one trailing byte, so only a whole-content comparison can notice
    // it.
    store(packagePath(), package + ' ');
    // mimeapps.list is correct, so its stamp must not change: repairing the other files must not
    // rewrite it.
    const Stamp mimeapps = stampOf(mimeappsPath());

    QVERIFY(registerAndWait());
    QCOMPARE(contents(desktopPath()), entry);
    QCOMPARE(contents(packagePath()), package);
    QCOMPARE(stampOf(mimeappsPath()), mimeapps);
}

void TestFileType::earlierStartEntry_data()
{
    QTest::addColumn<QByteArray>("entry"); // "EXE": a build tree's program, "INSTALLED": ours
    QTest::addColumn<bool>("installed"); // the program is installed beside the data folder
    QTest::addColumn<QByteArray>("expected"); // "": removed, "MENU": the installed menu entry

    // What the starts before this version wrote as tempoly.desktop, byte for byte.
    const QByteArray first = "[Desktop Entry]\nType=Application\nName=Tempoly\n"
                             "Comment=Start programs, documents and web pages one after another\n"
                             "Exec=EXE %f\nIcon=tempoly\nTerminal=false\n"
                             "MimeType=application/x-tempoly-task;\nCategories=Utility;\n";
    // This second earlier form adds translated names, so the recognition of earlier entries is
    // tested against both known forms.
    const QByteArray later = "[Desktop Entry]\nType=Application\nName=Tempoly\n"
                             "Name[zh_CN]=Tempoly 延时启动\nGenericName=Delayed Launcher\n"
                             "GenericName[zh_CN]=延时启动器\n"
                             "Comment=Start programs, documents and web pages one after another\n"
                             "Comment[zh_CN]=按各自的延时依次启动程序、文档和网页\n"
                             "Exec=EXE %f\nIcon=tempoly\nTerminal=false\n"
                             "MimeType=application/x-tempoly-task;\nCategories=Utility;\n";
    // Same file name but a different program name; it must not be taken for one of ours.
    const QByteArray other = "[Desktop Entry]\nType=Application\nName=Other\nExec=EXE %f\n";

    // An earlier start's entry pointing into a build tree is removed when no installed program
    // exists.
    QTest::newRow("first start's entry, build tree") << first << false << QByteArray();
    QTest::newRow("later start's entry, build tree") << later << false << QByteArray();
    // With an installed program present, the earlier entry is replaced by the install's menu entry
    // text.
    QTest::newRow("later start's entry, build tree, installed too")
        << later << true << QByteArray("MENU");
    // An Exec value that is quoted and escaped the way execArgument writes a path with spaces must
    // still be recognised as an earlier start's entry.
    QTest::newRow("start's entry, path with spaces")
        << QByteArray(later).replace("EXE", R"("/home/me/my src/b\\$%%/tempoly")") << false
        << QByteArray();
    // An install's entry pointing at a program that still exists stays untouched; once that
    // program is gone, the entry is removed.
    QTest::newRow("earlier install's menu entry")
        << QByteArray(later).replace("EXE", "INSTALLED") << true << QByteArray("KEPT");
    QTest::newRow("earlier install's menu entry, program removed")
        << QByteArray(later).replace("EXE", "INSTALLED") << false << QByteArray();
    // Any extra line, or CR LF line breaks, makes the file differ from what a start wrote, so it
    // counts as the user's own and stays.
    QTest::newRow("start's entry edited by the user") << later + "X-Mine=1\n"
                                                      << false << QByteArray("KEPT");
    QTest::newRow("start's entry in CR LF")
        << QByteArray(later).replace("\n", "\r\n") << false << QByteArray("KEPT");
    QTest::newRow("another program under our ID") << other << false << QByteArray("KEPT");
    QTest::newRow("today's menu entry") << QByteArray("MENU") << true << QByteArray("KEPT");
}

void TestFileType::earlierStartEntry()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, installed);
    QFETCH(QByteArray, expected);
    // <prefix>/lib/tempoly/tempoly for <prefix>/share: here the data folder is <root>/data.
    const QString program = m_root->filePath("lib/tempoly/tempoly");
    // Only the installed rows create a file at the program's place. canonicalFilePath gives an
    // empty string for a missing file, hence absoluteFilePath for the other rows.
    if (installed)
        store(program,
            "\x7f"
            "ELF");
    const QByteArray installedPath = QFile::encodeName(
        installed ? QFileInfo(program).canonicalFilePath() : QFileInfo(program).absoluteFilePath());
    // menuEntryText gives the text an install's menu entry has for this program. The MENU rows use
    // it as the starting entry, the expected result, or both.
    const QByteArray menu = menuEntryText(installedPath);
    if (entry == "MENU")
        entry = menu;
    entry.replace("INSTALLED", installedPath);
    entry.replace("EXE", "/home/me/tempoly/build/default/app/tempoly");
    store(menuEntryPath(), entry);
    // Taken before the registration so the KEPT rows can show that the file was neither rewritten
    // nor replaced.
    const Stamp before = stampOf(menuEntryPath());

    QVERIFY(registerAndWait());
    if (expected.isEmpty()) {
        QVERIFY(!QFileInfo::exists(menuEntryPath()));
    } else if (expected == "MENU") {
        QCOMPARE(contents(menuEntryPath()), menu);
        // Also asserts that this text points at the installed program, so a MENU result cannot
        // pass with a build-tree path.
        QVERIFY(menu.contains("\nExec=" + installedPath + '\n'));
    } else {
        QCOMPARE(contents(menuEntryPath()), entry);
        QCOMPARE(stampOf(menuEntryPath()), before);
    }
    // Task files go to the association entry of the copy started now.
    QVERIFY(contents(desktopPath())
                .contains("\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath())
                    + " %f\n"));
    // Whatever happened to the menu entry, the type's default stays the association entry.
    QCOMPARE(
        contents(mimeappsPath()), "[Default Applications]\n" + type + "=tempoly-open.desktop\n");
}

void TestFileType::staleMimeCacheIsRebuilt()
{
    TEMPOLY_NEED(m_haveUpdateTool, "needs update-mime-database (shared-mime-info)");
    QVERIFY(registerAndWait());
    // The package stamp is kept to show that the cache is rebuilt without the package being
    // rewritten.
    const Stamp package = stampOf(packagePath());
    // A start without the tool, or one that was killed, leaves the package without a cache.
    QVERIFY(QFile::remove(dataPath("mime/mime.cache")));
    QVERIFY(QFile::remove(dataPath("mime/globs2")));

    // The package is already correct, so this start must notice the missing cache on its own and
    // run the update.
    QVERIFY(registerAndWait());
    QCOMPARE(stampOf(packagePath()), package);
    QVERIFY(QFile::exists(dataPath("mime/mime.cache")));
    QVERIFY(contents(dataPath("mime/globs2")).contains(type + ":*.lst"));
}

void TestFileType::mimeCacheUpdateIsNotWaitedFor()
{
    // A stand-in for update-mime-database that goes on until the test lets it (or 20 s pass).
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    const QString gate = tools.filePath("gate");
    // Reading from the FIFO blocks the script until the test opens it for writing and sends a
    // line; timeout ends the read after 20 seconds otherwise.
    QVERIFY(::mkfifo(QFile::encodeName(gate).constData(), 0600) == 0);
    // Inside sh -c, $1 is the gate passed after --. In the outer script, $1 is the first argument
    // of the update call, which must be the data/mime folder, because updated is looked for there.
    store(tools.filePath("update-mime-database"),
        "#!/bin/sh\ntimeout 20 sh -c 'read x < \"$1\"' -- " + QFile::encodeName(gate)
            + "\n: > \"$1/updated\"\n");
    // Without the owner's execute bit, the script could not be run when it is found through PATH.
    QVERIFY(QFile::setPermissions(tools.filePath("update-mime-database"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // The temporary folder is put in front so the script is found before any real
    // update-mime-database. PATH is restored once registerFileType has returned.
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);
    registerFileType();
    qputenv("PATH", path);

    // The start went on while the update still runs, and the update ends in its own time, reaped.
    QVERIFY(!QFile::exists(dataPath("mime/updated")));
    QCOMPARE(childProcesses().size(), 1);
    QFile release(gate);
    // Opening the FIFO for writing and sending a line is what lets the script's read return.
    QVERIFY(release.open(QIODevice::WriteOnly));
    release.write("\n");
    release.close();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dataPath("mime/updated")), 20'000);
    // After the script finishes, childProcesses() must also come back empty, not keep listing the
    // ended update.
    QTRY_VERIFY_WITH_TIMEOUT(childProcesses().isEmpty(), 20'000);
}

void TestFileType::refusedWriteStops_data()
{
    QTest::addColumn<QString>("blocked"); // below the test's root; "/" at the end: a folder
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("notWritten");

    const QString package = "data/mime/packages/tempoly.xml";
    const QString icon = "data/icons/hicolor/scalable/mimetypes/application-x-tempoly-task.svg";
    const QString entry = "data/applications/tempoly-open.desktop";
    const QString mimeapps = "config/mimeapps.list";
    // The rows follow the write order: package, icon, entry, mimeapps.list. Each row blocks one
    // step and expects the earlier steps done and the later ones not begun; for example, a file at
    // data/applications leaves the package and icon written and mimeapps.list absent.
    QTest::newRow("file where the MIME folder goes")
        << "data/mime" << QStringList() << QStringList { icon, entry, mimeapps };
    QTest::newRow("file where the icon folder goes")
        << "data/icons/hicolor" << QStringList { package } << QStringList { entry, mimeapps };
    QTest::newRow("file where the applications folder goes")
        << "data/applications" << QStringList { package, icon } << QStringList { mimeapps };
    QTest::newRow("folder where the desktop entry goes")
        << entry + '/' << QStringList { package, icon } << QStringList { mimeapps };
    QTest::newRow("folder where mimeapps.list goes")
        << mimeapps + '/' << QStringList { package, icon, entry } << QStringList();
    QTest::newRow("file where the config folder goes")
        << "config" << QStringList { package, icon, entry } << QStringList();
}

void TestFileType::refusedWriteStops()
{
    QFETCH(QString, blocked);
    QFETCH(QStringList, written);
    QFETCH(QStringList, notWritten);
    // A trailing slash means a folder is made at the path; otherwise a plain file occupies it.
    if (blocked.endsWith('/'))
        QVERIFY(QDir().mkpath(m_root->filePath(blocked)));
    else
        store(m_root->filePath(blocked), "in the way");

    // Whichever step is blocked, the registration reports the same error text.
    QCOMPARE(errorText([] { registerFileType(); }), QStringLiteral("Failed to set data for ''"));
    // isFile rather than exists, so a folder left at a path does not count as a written file.
    for (const QString &name : written)
        QVERIFY2(QFileInfo(m_root->filePath(name)).isFile(), qPrintable(name));
    for (const QString &name : notWritten)
        QVERIFY2(!QFileInfo::exists(m_root->filePath(name)), qPrintable(name));
}

void TestFileType::execArgument_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("expected");

    // As the file holds them: the string rules double a backslash once more.
    QTest::newRow("plain, unquoted") << QByteArray("/opt/tempoly") << QByteArray("/opt/tempoly");
    QTest::newRow("spaces") << QByteArray("/my apps/tempoly")
                            << QByteArray(R"("/my apps/tempoly")");
    // Inside quotes, a double quote, dollar, backtick or backslash gets a backslash, which the
    // file's string rules double again; for example /a"b becomes "/a\"b" and then "/a\\"b".
    QTest::newRow("double quote") << QByteArray(R"(/a"b)") << QByteArray(R"("/a\\"b")");
    QTest::newRow("single quote") << QByteArray("/a'b") << QByteArray(R"("/a'b")");
    QTest::newRow("dollar") << QByteArray("/a$HOME") << QByteArray(R"("/a\\$HOME")");
    QTest::newRow("backtick") << QByteArray("/a`b`") << QByteArray(R"("/a\\`b\\`")");
    QTest::newRow("backslash") << QByteArray(R"(/a\b)") << QByteArray(R"("/a\\\\b")");
    // A percent sign is doubled even without quotes, so %f in a path is not taken as the field
    // code.
    QTest::newRow("percent") << QByteArray("/100%f") << QByteArray("/100%%f");
    QTest::newRow("tilde") << QByteArray("/a~b") << QByteArray(R"("/a~b")");
    // Newline and tab are written as the two-character escapes \n and \t inside quotes.
    QTest::newRow("newline and tab") << QByteArray("/a\nb\tc") << QByteArray(R"("/a\nb\tc")");
    // Non-ASCII UTF-8 bytes alone do not cause quoting.
    QTest::newRow("UTF-8") << QByteArray("/程序/t") << QByteArray("/程序/t");
}

void TestFileType::execArgument()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, expected);
    QCOMPARE(Xdg::execArgument(path), expected);

    // The validator knows the quoting rules too.
    if (!haveCheckTool(QStringLiteral("desktop-file-validate")))
        return;
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    const QString entry = m_root->filePath("check.desktop");
    // The expected text is placed in an Exec line as the file would hold it, so the validator
    // judges exactly the escaping this table claims.
    store(entry, "[Desktop Entry]\nType=Application\nName=Check\nExec=" + expected + " %f\n");
    QCOMPARE(runTool(validator, { entry }), QByteArray());
}

void TestFileType::defaultApplication_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The entry name is an argument here, so the table uses tempoly.desktop rather than the
    // registration's tempoly-open.desktop.
    const QByteArray ours = type + "=tempoly.desktop";
    // Empty input gets a new group with one line ending in LF.
    QTest::newRow("empty") << QByteArray() << "[Default Applications]\n" + ours + '\n';
    QTest::newRow("other groups only")
        << QByteArray("[Added Associations]\ntext/plain=a.desktop;\n")
        << "[Added Associations]\ntext/plain=a.desktop;\n[Default Applications]\n" + ours + '\n';
    // A final line without a break gets one before the new group is added.
    QTest::newRow("no final line break")
        << QByteArray("[Added Associations]\nx/y=a.desktop")
        << "[Added Associations]\nx/y=a.desktop\n[Default Applications]\n" + ours + '\n';
    // The new line goes after the group's last non-blank line, comment lines included, so the
    // blank line that separates groups stays between them.
    QTest::newRow("behind the group's last non-blank line")
        << QByteArray("[Default Applications]\ntext/plain=a.desktop\n# mine\n\n[Other]\nx=y\n")
        << "[Default Applications]\ntext/plain=a.desktop\n# mine\n" + ours + "\n\n[Other]\nx=y\n";
    QTest::newRow("group's last line without a break")
        << QByteArray("[Default Applications]\ntext/plain=a.desktop")
        << "[Default Applications]\ntext/plain=a.desktop\n" + ours + '\n';
    // An existing key is matched even with blanks around '=', and is replaced where it stands. The
    // new line ends in LF while the other lines keep CR LF.
    QTest::newRow("old entry replaced in place")
        << "[Default Applications]\r\ntext/plain=a.desktop\r\n" + type
            + " = other.desktop;tempoly.desktop;\r\ntext/html=b.desktop\r\n"
        << "[Default Applications]\r\ntext/plain=a.desktop\r\n" + ours
            + "\ntext/html=b.desktop\r\n";
    QTest::newRow("already ours") << "[Default Applications]\n" + ours + "\n"
                                  << "[Default Applications]\n" + ours + "\n";
    // Only the first occurrence is set; later lines for the type are deleted, including those in a
    // repeated [Default Applications] group and a final line without a break.
    QTest::newRow("later duplicates go")
        << "[Default Applications]\n" + type + "=a.desktop\n" + type
            + "=b.desktop\n[Default Applications]\nx/y=z\n" + type + "=c.desktop"
        << "[Default Applications]\n" + ours + "\n[Default Applications]\nx/y=z\n";
    // Only keys inside [Default Applications] count; the same type under [Added Associations] is
    // left alone.
    QTest::newRow("same type in another group stays")
        << "[Added Associations]\n" + type + "=a.desktop;\n"
        << "[Added Associations]\n" + type + "=a.desktop;\n[Default Applications]\n" + ours + '\n';
    // Only an exact key counts, so a longer type name or a commented-out line leaves the new line
    // to be appended.
    QTest::newRow("longer type and comment stay")
        << "[Default Applications]\n" + type + "-old=a.desktop\n#" + type + "=b.desktop\n"
        << "[Default Applications]\n" + type + "-old=a.desktop\n#" + type + "=b.desktop\n" + ours
            + '\n';
}

void TestFileType::defaultApplication()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // A pure function on text; no file is read or written.
    QCOMPARE(Xdg::withDefaultApplication(before, type, "tempoly.desktop"), after);
}

void TestFileType::sharedMimeappsListKeepsItsLines()
{
    const QByteArray before
        = "# the user's own\r\n[Added Associations]\r\ntext/plain=gedit.desktop;\r\n"
          "\r\n[Default Applications]\r\ntext/html=firefox.desktop\r\n"
          "\r\n[Removed Associations]\r\nimage/png=gimp.desktop;";
    // A shared file with CR LF line breaks, blank lines between groups and no final break.
    store(mimeappsPath(), before);
    QVERIFY(registerAndWait());
    // Exactly one LF-ended line is inserted after the default group's last non-blank line, and
    // every other byte stays as it was.
    QCOMPARE(contents(mimeappsPath()),
        "# the user's own\r\n[Added Associations]\r\ntext/plain=gedit.desktop;\r\n"
        "\r\n[Default Applications]\r\ntext/html=firefox.desktop\r\n"
            + type
            + "=tempoly-open.desktop\n"
              "\r\n[Removed Associations]\r\nimage/png=gimp.desktop;");
}

QTEST_GUILESS_MAIN(TestFileType)
#include "tst_filetype.moc"
