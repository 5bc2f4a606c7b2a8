// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/files.h"
#include "support/install.h"
#include "support/need.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// The build installed as a system package installs it (into DESTDIR, prefix /usr), then started as
// a user who never ran it: the tasks and settings go into that user's XDG folders, and nothing is
// written below the prefix nor into the user's desktop entries and MIME types.
class TestSystemInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_root; // DESTDIR
    QString m_home;

    QString installed(const QString &path) const { return m_root + QStringLiteral("/usr/") + path; }

    // Every entry below folder, relative to it, with what changes when it is written: its inode
    // (written files are replaced), size and time. Folders end in '/'.
    static QStringList entriesBelow(const QString &folder)
    {
        QStringList entries;
        QDirIterator it(folder,
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                continue;
            QString entry = QDir(folder).relativeFilePath(path);
            if (S_ISDIR(st.st_mode))
                entry += QLatin1Char('/');
            else
                entry += QStringLiteral(" %1 %2 %3.%4")
                             .arg(st.st_ino)
                             .arg(st.st_size)
                             .arg(st.st_mtim.tv_sec)
                             .arg(st.st_mtim.tv_nsec);
            entries.append(entry);
        }
        entries.sort();
        return entries;
    }

    static QStringList namesBelow(const QString &folder)
    {
        QStringList names = entriesBelow(folder);
        for (QString &name : names)
            name = name.section(QLatin1Char(' '), 0, 0);
        return names;
    }

    void startInstalled(QProcess &process, const QStringList &arguments) const
    {
        process.setProcessEnvironment(homeEnvironment(m_home));
        process.setWorkingDirectory(m_dir.path());
        process.start(installed(QStringLiteral("bin/tempoly")), arguments);
    }

    // Starts the installed program, as a user who never ran it, and waits for its end.
    void runInstalled(const QStringList &arguments, QByteArray *output = nullptr) const
    {
        runToTheEnd(installed(QStringLiteral("bin/tempoly")), arguments, homeEnvironment(m_home),
            m_dir.path(), output);
    }

    // A checker of the system's, where it is installed, finds nothing to say about the file.
    static void validate(const QString &tool, const QStringList &arguments)
    {
        if (!haveCheckTool(tool))
            return;
        const QString program = QStandardPaths::findExecutable(tool);
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(program, arguments);
        QVERIFY(check.waitForFinished(60000));
        const QByteArray output = check.readAll();
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
            output.constData());
        QVERIFY2(!output.contains(" W: ") && !output.contains(" E: ")
                && !output.contains("warning:") && !output.contains("error:"),
            output.constData());
    }

private slots:
    void initTestCase();
    void layout();
    void manualPage();
    void helpNamesTheUsersFolders();
    void freshUserEditorMakesItsTaskFolder();
    void tasksAndSettingsInTheXdgFolders();
    void taskFileRunWritesNothing();
};

void TestSystemInstall::initTestCase()
{
    TEMPOLY_NEED(!QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty(), "needs cmake");
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("root"));
    m_home = m_dir.filePath(QStringLiteral("home/user"));
    QVERIFY(QDir().mkpath(m_home));

    // As debian/rules installs it: DESTDIR, the prefix /usr. The default build installs the
    // system-wide program as a component of its own; a build configured for the system-wide
    // install names none, its every rule being that install.
    installBuild(QStringLiteral("/usr"), m_root, qEnvironmentVariable("TEMPOLY_INSTALL_COMPONENT"));
}

void TestSystemInstall::layout()
{
    QStringList expected = { QStringLiteral("usr/bin/tempoly"),
        QStringLiteral("usr/share/applications/tempoly-open.desktop"),
        QStringLiteral("usr/share/applications/tempoly.desktop"),
        QStringLiteral("usr/share/icons/hicolor/scalable/apps/tempoly.svg"),
        QStringLiteral("usr/share/icons/hicolor/scalable/mimetypes/application-x-tempoly-task.svg"),
        QStringLiteral("usr/share/man/man1/tempoly.1"),
        QStringLiteral("usr/share/metainfo/io.github.tempoly.Tempoly.metainfo.xml"),
        QStringLiteral("usr/share/mime/packages/tempoly.xml") };
    for (const int size : { 16, 32, 48, 64, 128, 256 }) {
        const QString folder = QStringLiteral("usr/share/icons/hicolor/%1x%1/").arg(size);
        expected += { folder + QStringLiteral("apps/tempoly.png"),
            folder + QStringLiteral("mimetypes/application-x-tempoly-task.png") };
    }
    expected.sort();
    QStringList files;
    for (const QString &name : namesBelow(m_root)) {
        if (!name.endsWith(QLatin1Char('/')))
            files.append(name);
    }
    // No program folder of its own, no uninstall script, no autostart copy, no MIME cache:
    // the package's triggers build the caches.
    QCOMPARE(files, expected);
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/tempoly"))).isExecutable());

    // Both entries start the program at its final place; task files go to the hidden one.
    const QString menu = installed(QStringLiteral("share/applications/tempoly.desktop"));
    const QString association
        = installed(QStringLiteral("share/applications/tempoly-open.desktop"));
    const QList<QByteArray> menuLines = readBytes(menu).split('\n');
    QVERIFY(menuLines.contains("Exec=/usr/bin/tempoly"));
    QVERIFY(menuLines.contains("Categories=Utility;"));
    const QList<QByteArray> associationLines = readBytes(association).split('\n');
    for (const QByteArray line :
        { "Exec=/usr/bin/tempoly %f", "NoDisplay=true", "MimeType=application/x-tempoly-task;" })
        QVERIFY2(associationLines.contains(line), line.constData());
    validate(QStringLiteral("desktop-file-validate"), { menu, association });

    // The AppStream description names the menu entry, in English and in Chinese.
    const QString metainfo
        = installed(QStringLiteral("share/metainfo/io.github.tempoly.Tempoly.metainfo.xml"));
    const QByteArray description = readBytes(metainfo);
    for (const QByteArray text : { "<id>io.github.tempoly.Tempoly</id>",
             "<launchable type=\"desktop-id\">tempoly.desktop</launchable>",
             "<name xml:lang=\"zh_CN\">", "<summary xml:lang=\"zh_CN\">" })
        QVERIFY2(description.contains(text), text.constData());
    validate(QStringLiteral("appstreamcli"),
        { QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo });
}

void TestSystemInstall::manualPage()
{
    const QString page = installed(QStringLiteral("share/man/man1/tempoly.1"));
    TEMPOLY_NEED(
        !QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty(), "needs man (man-db)");
    QByteArray text;
    renderManualPage(page, text);
    if (QTest::currentTestFailed())
        return;
    const QByteArray words = text.simplified();
    // This install's folders, and none of the user's own install.
    for (const QByteArray word :
        { "OPTIONS", "--help", "FILES", "~/.local/share/tempoly", "~/.config/tempoly/Tempoly.ini",
            "/usr/share/applications/tempoly-open.desktop", "SEE ALSO" })
        QVERIFY2(words.contains(word), word.constData());
    for (const QByteArray word : { "~/.local/lib/tempoly", "uninstall", "At every start" })
        QVERIFY2(!words.contains(word), word.constData());
}

void TestSystemInstall::helpNamesTheUsersFolders()
{
    QByteArray output;
    runInstalled({ QStringLiteral("--help") }, &output);
    const QByteArray home = QFile::encodeName(m_home);
    const QList<QByteArray> lines = output.split('\n');
    const qsizetype tasks = lines.indexOf("The tasks live in:");
    QVERIFY2(tasks >= 0, output.constData());
    QCOMPARE(lines.value(tasks + 1), "  " + home + "/.local/share/tempoly/");
    QCOMPARE(lines.value(tasks + 2), QByteArray("The settings file Tempoly.ini lives in:"));
    QCOMPARE(lines.value(tasks + 3), "  " + home + "/.config/tempoly/");
}

void TestSystemInstall::freshUserEditorMakesItsTaskFolder()
{
    const QStringList root = entriesBelow(m_root);
    // The editor of a user without tasks: it makes the task folder and waits for the user.
    QProcess editor;
    startInstalled(editor, {});
    const QString folder = m_home + QStringLiteral("/.local/share/tempoly");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder).isDir(), 20000);
    QCOMPARE(editor.state(), QProcess::Running);
    editor.kill();
    QVERIFY(editor.waitForFinished(10000));

    // Nothing else below the home: no desktop entry, no MIME package, no mimeapps.list.
    const QStringList written = namesBelow(m_home);
    QCOMPARE(written.filter(QStringLiteral(".local/share/")),
        QStringList({ QStringLiteral(".local/share/"), QStringLiteral(".local/share/tempoly/") }));
    QVERIFY2(written.filter(QStringLiteral("mimeapps.list")).isEmpty(),
        qPrintable(written.join(QLatin1Char(' '))));
    QVERIFY2(!QFileInfo::exists(m_home + QStringLiteral("/.config/tempoly")),
        "the settings folder is made only when the settings are written");
    QCOMPARE(entriesBelow(m_root), root);
}

void TestSystemInstall::tasksAndSettingsInTheXdgFolders()
{
    const QStringList root = entriesBelow(m_root);
    // The user's task and settings say to run the task "auto" at once and end afterwards.
    const QString tasks = m_home + QStringLiteral("/.local/share/tempoly");
    const QString settings = m_home + QStringLiteral("/.config/tempoly/Tempoly.ini");
    const QString target = marker(m_dir.filePath(QStringLiteral("auto-item")));
    store(tasks + QStringLiteral("/auto.lst"), "0\r\n" + QFile::encodeName(target) + "\r\n");
    store(settings, "[Set]\r\nOnTime=1\r\nTime=0\r\nClose=1\r\nLast=auto\r\n");
    runInstalled({});
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral(".ran")), 10000);

    // The close wrote the settings where they were read, and only there.
    QCOMPARE(readBytes(settings),
        QByteArray("[Set]\r\nOnTime=1\r\nTime=0\r\nClose=1\r\nLast=auto\r\nMin=1\r\nDisp=1\r\n"));
    QVERIFY(!QFileInfo::exists(tasks + QStringLiteral("/Tempoly.ini")));
    QCOMPARE(entriesBelow(m_root), root);
}

void TestSystemInstall::taskFileRunWritesNothing()
{
    const QStringList root = entriesBelow(m_root);
    const QStringList home = entriesBelow(m_home);
    const QString target = marker(m_dir.filePath(QStringLiteral("file-item")));
    const QString task = m_dir.filePath(QStringLiteral("my task.lst"));
    store(task, "0\r\n" + QFile::encodeName(target) + "\r\n");
    runInstalled({ task });
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral(".ran")), 10000);
    // The association is the package's: the start registered nothing of the user's own.
    QCOMPARE(entriesBelow(m_home), home);
    QCOMPARE(entriesBelow(m_root), root);
}

QTEST_GUILESS_MAIN(TestSystemInstall)
#include "tst_systeminstall.moc"
