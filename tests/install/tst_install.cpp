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
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

// The build installed as a user installs it (cmake --install into a prefix of its own), then
// started as the desktop starts it: through the link in bin, with a task file or without.
class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_home;
    QString m_prefix;
    QString m_config;

    QString installed(const QString &path) const { return m_prefix + QLatin1Char('/') + path; }

    // Whether a process runs the executable at path.
    static bool running(const QString &path)
    {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        return std::any_of(pids.begin(), pids.end(), [&](const QString &pid) {
            return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == path;
        });
    }

    // desktop-file-validate, where it is installed, finds nothing to say about the entry.
    static void validateDesktopEntry(const QString &path)
    {
        if (!haveCheckTool(QStringLiteral("desktop-file-validate")))
            return;
        const QString validator
            = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, { path });
        QVERIFY(validate.waitForFinished(30000));
        QCOMPARE(validate.readAll(), QByteArray());
        QCOMPARE(validate.exitCode(), 0);
    }

    // What changes when a file is written: its inode (written files are replaced) and time.
    static QMap<QString, QString> stampsBelow(const QString &folder)
    {
        QMap<QString, QString> stamps;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
                stamps.insert(path,
                    QStringLiteral("%1 %2.%3")
                        .arg(st.st_ino)
                        .arg(st.st_mtim.tv_sec)
                        .arg(st.st_mtim.tv_nsec));
        }
        return stamps;
    }

    // The installed share folder as the user's data folder, as it is with the default prefix
    // ~/.local.
    QProcessEnvironment installedEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), installed(QStringLiteral("share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // Starts the installed program through its link (or another program in that desktop), and
    // waits for its end.
    void runInstalled(const QStringList &arguments, const QString &program = QString()) const
    {
        runToTheEnd(program.isEmpty() ? installed(QStringLiteral("bin/tempoly")) : program,
            arguments, installedEnvironment(), m_dir.path());
    }

    // The lines of the README's code blocks that hold text.
    static QList<QByteArray> readmeCommands(QByteArrayView text)
    {
        QFile readme(qEnvironmentVariable("TEMPOLY_SOURCE_DIR") + QStringLiteral("/README.md"));
        if (!readme.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> commands;
        bool inCode = false;
        for (const QByteArray &line : readme.readAll().split('\n')) {
            if (line.startsWith("```"))
                inCode = !inCode;
            else if (inCode && line.contains(text))
                commands.append(line);
        }
        return commands;
    }

    // Runs a command of the README in a shell, in the given home, and answers its output.
    static QByteArray runCommand(const QByteArray &command, const QProcessEnvironment &env)
    {
        QProcess shell;
        shell.setProcessEnvironment(env);
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start(
            QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QString::fromUtf8(command) });
        if (!shell.waitForFinished(30000))
            return "<did not finish>";
        const QByteArray output = shell.readAll();
        if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
            return "<failed> " + output;
        return output;
    }

    // Every file (links included) below folder, relative to it.
    static QStringList filesBelow(const QString &folder)
    {
        QStringList files;
        QDirIterator it(
            folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    // Every folder below folder, relative to it.
    static QStringList foldersBelow(const QString &folder)
    {
        QStringList folders;
        QDirIterator it(
            folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            folders.append(QDir(folder).relativeFilePath(it.next()));
        folders.sort();
        return folders;
    }

    // Every file below folder with its contents (a link's target for a link).
    static QMap<QString, QByteArray> snapshot(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        for (const QString &file : filesBelow(folder)) {
            const QFileInfo info(folder + QLatin1Char('/') + file);
            files.insert(file,
                info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                                 : readBytes(info.filePath()));
        }
        return files;
    }

    // A home of its own below the test's folder, with Tempoly installed in its ~/.local.
    QString installedHome(const QString &name)
    {
        const QString home = m_dir.filePath(name);
        installBuild(home + QStringLiteral("/.local"));
        return home;
    }

    struct Outcome
    {
        int exitCode = -1;
        QByteArray output;
    };

    // Runs program (a command of the shell) in folder and answers its status and output.
    static Outcome runIn(
        const QString &folder, const QStringList &program, const QProcessEnvironment &env)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program.first(), program.mid(1));
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return { -1, "<did not finish> " + process.readAll() };
        return { process.exitCode(), process.readAll() };
    }

private slots:
    void initTestCase();
    void layout();
    void desktopEntries();
    void runsTaskFileThroughTheLink();
    void editorFindsItsFolderThroughTheLink();
    void anotherCopyLeavesTheMenuEntry();
    void startsAtLoginAsTheReadmeSays();
    void manualPage();
    void uninstallsAsTheReadmeSays();
    void uninstallsThroughALinkTwice();
    void uninstallGivesBackLoginItems();
    void uninstallRefusedWithoutWriteAccess();
    void uninstallStaysInThePrefix_data();
    void uninstallStaysInThePrefix();
};

void TestInstall::initTestCase()
{
    TEMPOLY_NEED(!QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty(), "needs cmake");
    QVERIFY(m_dir.isValid());
    // The default prefix of a user's home, for the README's commands.
    m_home = m_dir.filePath(QStringLiteral("home"));
    m_prefix = m_home + QStringLiteral("/.local");
    m_config = m_dir.filePath(QStringLiteral("config"));

    installBuild(m_prefix);
}

void TestInstall::layout()
{
    // The executable in a folder of its own, for its tasks and settings.
    const QFileInfo exe(installed(QStringLiteral("lib/tempoly/tempoly")));
    QVERIFY(exe.isFile() && exe.isExecutable());

    // A relative link in bin, so that the prefix can move.
    const QFileInfo link(installed(QStringLiteral("bin/tempoly")));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.canonicalFilePath(), exe.canonicalFilePath());
    char target[256] = {};
    QVERIFY(
        ::readlink(QFile::encodeName(link.filePath()).constData(), target, sizeof target - 1) > 0);
    QCOMPARE(QByteArray(target), QByteArray("../lib/tempoly/tempoly"));

    // The icons the program ships, every size and scalable.
    const QString source
        = qEnvironmentVariable("TEMPOLY_SOURCE_DIR") + QStringLiteral("/data/icons/");
    for (const int size : { 16, 32, 48, 64, 128, 256 }) {
        const QString folder = QStringLiteral("share/icons/hicolor/%1x%1/").arg(size);
        QCOMPARE(readBytes(installed(folder + QStringLiteral("apps/tempoly.png"))),
            readBytes(source + QStringLiteral("tempoly-%1.png").arg(size)));
        QCOMPARE(readBytes(installed(
                     folder + QStringLiteral("mimetypes/application-x-tempoly-task.png"))),
            readBytes(source + QStringLiteral("application-x-tempoly-task-%1.png").arg(size)));
    }
    QCOMPARE(readBytes(installed(QStringLiteral("share/icons/hicolor/scalable/apps/tempoly.svg"))),
        readBytes(source + QStringLiteral("tempoly.svg")));
    QCOMPARE(readBytes(installed(QStringLiteral(
                 "share/icons/hicolor/scalable/mimetypes/application-x-tempoly-task.svg"))),
        readBytes(source + QStringLiteral("application-x-tempoly-task.svg")));

    // The MIME type, compiled when the tool is there.
    const QByteArray package
        = readBytes(installed(QStringLiteral("share/mime/packages/tempoly.xml")));
    QVERIFY(package.contains("<mime-type type=\"application/x-tempoly-task\">"));
    QVERIFY(package.contains("<glob pattern=\"*.lst\"/>"));
    if (haveCheckTool(QStringLiteral("update-mime-database")))
        QVERIFY(readBytes(installed(QStringLiteral("share/mime/globs2")))
                    .contains("application/x-tempoly-task:*.lst"));
}

void TestInstall::desktopEntries()
{
    const QByteArray exe = QFile::encodeName(
        QFileInfo(installed(QStringLiteral("lib/tempoly/tempoly"))).canonicalFilePath());
    QVERIFY(!exe.contains(' '));
    const auto hasKey = [](const QList<QByteArray> &lines, QByteArrayView key) {
        return std::any_of(lines.begin(), lines.end(),
            [&](const QByteArray &line) { return line.startsWith(key); });
    };

    // The menu entry opens the editor; it claims no file type and is shown.
    const QString menu = installed(QStringLiteral("share/applications/tempoly.desktop"));
    const QList<QByteArray> lines = readBytes(menu).split('\n');
    for (const QByteArray &line :
        { QByteArray("[Desktop Entry]"), QByteArray("Type=Application"), QByteArray("Name=Tempoly"),
            "Exec=" + exe, QByteArray("Icon=tempoly"), QByteArray("Categories=Utility;") })
        QVERIFY2(lines.contains(line), line.constData());
    for (const QByteArray key : { "Name[zh_CN]=", "GenericName=", "Comment[zh_CN]=" })
        QVERIFY2(hasKey(lines, key), key.constData());
    for (const QByteArray key : { "MimeType=", "NoDisplay=", "Hidden=" })
        QVERIFY2(!hasKey(lines, key), key.constData());
    validateDesktopEntry(menu);

    // Task files go to the association entry, which the menus leave out.
    const QString association
        = installed(QStringLiteral("share/applications/tempoly-open.desktop"));
    const QList<QByteArray> associationLines = readBytes(association).split('\n');
    for (const QByteArray &line : { "Exec=" + exe + " %f", QByteArray("NoDisplay=true"),
             QByteArray("MimeType=application/x-tempoly-task;") })
        QVERIFY2(associationLines.contains(line), line.constData());
    validateDesktopEntry(association);
}

void TestInstall::runsTaskFileThroughTheLink()
{
    const QString target = marker(m_dir.filePath(QStringLiteral("item")));
    const QString task = m_dir.filePath(QStringLiteral("my task.lst"));
    store(task, "0\r\n" + QFile::encodeName(target) + "\r\n");

    const QString share = installed(QStringLiteral("share"));
    const QMap<QString, QString> before = stampsBelow(share);
    runInstalled({ task });
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral(".ran")), 10000);

    // The start-up registration found the installed files right: it wrote none of them, only
    // the user's choice of default application.
    QCOMPARE(stampsBelow(share), before);
    QVERIFY(readBytes(m_config + QStringLiteral("/mimeapps.list"))
                .contains("application/x-tempoly-task=tempoly-open.desktop"));
}

void TestInstall::editorFindsItsFolderThroughTheLink()
{
    // Started without a task file, the editor takes its tasks and settings from the installed
    // program's folder: here they say to run the task "auto" at once and end afterwards.
    const QString folder = installed(QStringLiteral("lib/tempoly"));
    const QString target = marker(m_dir.filePath(QStringLiteral("auto-item")));
    store(folder + QStringLiteral("/auto.lst"), "0\r\n" + QFile::encodeName(target) + "\r\n");
    store(folder + QStringLiteral("/Tempoly.ini"),
        "[Set]\r\nOnTime=1\r\nTime=0\r\nClose=1\r\nLast=auto\r\n");
    runInstalled({});
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral(".ran")), 10000);
}

void TestInstall::anotherCopyLeavesTheMenuEntry()
{
    // A second copy of the program, as a build tree holds one, started once with a task file.
    const QString copy = m_dir.filePath(QStringLiteral("build/tempoly"));
    QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
    QVERIFY(QFile::copy(qEnvironmentVariable("TEMPOLY_EXE"), copy));
    const QString applications = installed(QStringLiteral("share/applications"));
    const QByteArray menu = readBytes(applications + QStringLiteral("/tempoly.desktop"));
    const QString target = marker(m_dir.filePath(QStringLiteral("copy-item")));
    const QString task = m_dir.filePath(QStringLiteral("copy task.lst"));
    // The second item keeps the program running for a while after the first.
    store(task, "0\r\n" + QFile::encodeName(target) + "\r\n3\r\nrem nothing\r\n");
    runInstalled({ task }, copy);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral(".ran")), 10000);
    QVERIFY(QFile::remove(target + QStringLiteral(".ran")));

    // The menu entry still starts the installed program, and it is the one entry that menus
    // show; task files now go to the copy.
    QCOMPARE(readBytes(applications + QStringLiteral("/tempoly.desktop")), menu);
    const QByteArray exe = QFile::encodeName(
        QFileInfo(installed(QStringLiteral("lib/tempoly/tempoly"))).canonicalFilePath());
    QVERIFY(menu.contains("\nExec=" + exe + '\n'));
    QStringList shown;
    for (const QFileInfo &entry :
        QDir(applications).entryInfoList({ QStringLiteral("*.desktop") })) {
        if (!readBytes(entry.filePath()).contains("\nNoDisplay=true\n"))
            shown.append(entry.fileName());
    }
    QCOMPARE(shown, QStringList { QStringLiteral("tempoly.desktop") });
    QVERIFY(readBytes(applications + QStringLiteral("/tempoly-open.desktop"))
                .contains(
                    "\nExec=" + QFile::encodeName(QFileInfo(copy).canonicalFilePath()) + " %f\n"));

    // The desktop opens a task file with the copy started last.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    TEMPOLY_NEED(!gio.isEmpty(), "needs gio (libglib2.0-bin) to open the task file");
    QProcess open;
    open.setProcessEnvironment(installedEnvironment());
    open.setProcessChannelMode(QProcess::ForwardedChannels);
    open.start(gio, { QStringLiteral("open"), task });
    QVERIFY(open.waitForFinished(30000));
    QCOMPARE(open.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral(".ran")), 10000);
    QVERIFY(running(QFileInfo(copy).canonicalFilePath()));
    QVERIFY(!running(QFile::decodeName(exe)));
    QTRY_VERIFY_WITH_TIMEOUT(!running(QFileInfo(copy).canonicalFilePath()), 20000);
}

void TestInstall::startsAtLoginAsTheReadmeSays()
{
    // The README's two commands: the one that switches the start at login on, then the one that
    // switches it off.
    const QList<QByteArray> commands = readmeCommands("/autostart");
    QCOMPARE(commands.size(), 2);
    QProcessEnvironment shellEnv = QProcessEnvironment::systemEnvironment();
    shellEnv.insert(QStringLiteral("HOME"), m_home);
    shellEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
    const auto run = [&](const QByteArray &command) {
        const QByteArray output = runCommand(command, shellEnv);
        QVERIFY2(!output.startsWith('<'), output.constData());
    };
    const QString entry = m_config + QStringLiteral("/autostart/tempoly.desktop");
    run(commands[0]);
    if (QTest::currentTestFailed())
        return;

    // A valid desktop entry that starts the installed program, without a file: its editor.
    const QList<QByteArray> lines = readBytes(entry).split('\n');
    const QByteArray exe = QFile::encodeName(
        QFileInfo(installed(QStringLiteral("lib/tempoly/tempoly"))).canonicalFilePath());
    QVERIFY2(lines.contains("Exec=" + exe), readBytes(entry).constData());
    QVERIFY(lines.contains("Type=Application"));
    validateDesktopEntry(entry);
    if (QTest::currentTestFailed())
        return;

    // Started as the desktop starts it, the editor runs the last task on its own.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    TEMPOLY_NEED(!gio.isEmpty(), "needs gio (libglib2.0-bin) to start the entry");
    const QString folder = installed(QStringLiteral("lib/tempoly"));
    const QString target = marker(m_dir.filePath(QStringLiteral("login-item")));
    store(folder + QStringLiteral("/login.lst"), "0\r\n" + QFile::encodeName(target) + "\r\n");
    store(folder + QStringLiteral("/Tempoly.ini"),
        "[Set]\r\nOnTime=1\r\nTime=0\r\nClose=1\r\nLast=login\r\n");
    QProcess launch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), installed(QStringLiteral("share")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
    launch.setProcessEnvironment(env);
    // The program outlives gio: a pipe of ours would break under it.
    launch.setProcessChannelMode(QProcess::ForwardedChannels);
    launch.start(gio, { QStringLiteral("launch"), entry });
    QVERIFY(launch.waitForFinished(30000));
    QCOMPARE(launch.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral(".ran")), 10000);
    // gio does not wait for it: it ends after the run, as an editor does, saving its settings.
    QTRY_VERIFY_WITH_TIMEOUT(!running(QFile::decodeName(exe)), 10000);
    QVERIFY(readBytes(folder + QStringLiteral("/Tempoly.ini")).contains("Disp=1"));

    run(commands[1]);
    QVERIFY(!QFile::exists(entry));
}

void TestInstall::manualPage()
{
    const QString page = installed(QStringLiteral("share/man/man1/tempoly.1"));
    QVERIFY(QFileInfo(page).isFile());
    TEMPOLY_NEED(
        !QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty(), "needs man (man-db)");
    QByteArray text;
    renderManualPage(page, text);
    if (QTest::currentTestFailed())
        return;
    // Justified: the words of a phrase may stand further apart.
    const QByteArray words = text.simplified();
    for (const QByteArray section : { "\nNAME\n", "\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nOPTIONS\n",
             "\nTASK FILES\n", "\nFILES\n" })
        QVERIFY2(text.contains(section), section.constData());
    for (const QByteArray word : { "--help", "--version", "Tempoly.ini", "~/.local/lib/tempoly",
             "tempoly-open.desktop", "chmod +x" })
        QVERIFY2(words.contains(word), word.constData());
}

void TestInstall::uninstallsAsTheReadmeSays()
{
    // A home of its own with the default prefix, the base folders at their defaults.
    const QString home = installedHome(QStringLiteral("uninstall-home"));
    if (QTest::currentTestFailed())
        return;
    const QString prefix = home + QStringLiteral("/.local");
    const QProcessEnvironment env = homeEnvironment(home);

    // Used: started with a task file, switched on at login, with a task and settings of the
    // user's, and the user's own default for another type.
    const QString task = m_dir.filePath(QStringLiteral("uninstall.lst"));
    store(task, "0\r\nrem nothing\r\n");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(prefix + QStringLiteral("/bin/tempoly"), { task });
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    const QList<QByteArray> login = readmeCommands("/autostart");
    QVERIFY(!login.isEmpty());
    QCOMPARE(runCommand(login.first(), env), QByteArray());
    const QString folder = prefix + QStringLiteral("/lib/tempoly");
    store(folder + QStringLiteral("/mine.lst"), "5\r\n/usr/bin/true\r\n");
    store(folder + QStringLiteral("/Tempoly.ini"), "[Set]\r\nLast=mine\r\n");
    const QString mimeapps = home + QStringLiteral("/.config/mimeapps.list");
    const QByteArray list = readBytes(mimeapps);
    QVERIFY(list.contains("application/x-tempoly-task=tempoly-open.desktop\n"));
    store(mimeapps, list + "text/plain=mine.desktop\n");
    QVERIFY(filesBelow(home).contains(QStringLiteral(".config/autostart/tempoly.desktop")));
    QVERIFY(filesBelow(home).size() > 20);

    const QList<QByteArray> uninstall = readmeCommands("tempoly/uninstall");
    QCOMPARE(uninstall.size(), 1);
    const QByteArray output = runCommand(uninstall.first(), env);
    QVERIFY2(!output.startsWith('<'), output.constData());

    // Only the user's own files are left, and mimeapps.list keeps every other line.
    QCOMPARE(filesBelow(home),
        QStringList({ QStringLiteral(".config/mimeapps.list"),
            QStringLiteral(".local/lib/tempoly/Tempoly.ini"),
            QStringLiteral(".local/lib/tempoly/mine.lst") }));
    QCOMPARE(readBytes(mimeapps), "[Default Applications]\ntext/plain=mine.desktop\n");
    // No empty folder of the install's is left: only the ones that hold the tasks, and the
    // user's configuration folders.
    QCOMPARE(foldersBelow(home),
        QStringList({ QStringLiteral(".config"), QStringLiteral(".config/autostart"),
            QStringLiteral(".local"), QStringLiteral(".local/lib"),
            QStringLiteral(".local/lib/tempoly") }));
}

void TestInstall::uninstallGivesBackLoginItems()
{
    // Login items taken by the installed program, from folders of the test's own.
    const QString home = installedHome(QStringLiteral("login-items-home"));
    if (QTest::currentTestFailed())
        return;
    QProcessEnvironment env = homeEnvironment(home);
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home + QStringLiteral("/system"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    env.remove(QStringLiteral("XDG_STATE_HOME"));
    const QByteArray mine = "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n";
    store(home + QStringLiteral("/.config/autostart/mine.desktop"), mine);
    store(home + QStringLiteral("/system/autostart/theirs.desktop"),
        "[Desktop Entry]\nType=Application\nName=Theirs\nExec=true\n");
    const QString program = home + QStringLiteral("/.local/bin/tempoly");
    runToTheEnd(program,
        { QStringLiteral("--take-login-items"), QStringLiteral("mine.desktop"),
            QStringLiteral("theirs.desktop") },
        env, m_dir.path());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QFile::exists(home + QStringLiteral("/.config/autostart/mine.desktop")));

    const QByteArray output = runCommand(
        QFile::encodeName(home + QStringLiteral("/.local/share/tempoly/uninstall")), env);
    QVERIFY2(!output.startsWith('<'), output.constData());
    // Said, and done: the user's programs start at login again, as before.
    QVERIFY2(output.contains("tempoly --restore-login-items"), output.constData());
    QCOMPARE(readBytes(home + QStringLiteral("/.config/autostart/mine.desktop")), mine);
    QVERIFY(!QFile::exists(home + QStringLiteral("/.config/autostart/theirs.desktop")));
    QVERIFY(!QFile::exists(home + QStringLiteral("/.config/autostart/tempoly-login.desktop")));
    // What stays in the home is named.
    QVERIFY2(output.contains(QFile::encodeName(home + QStringLiteral("/.local/state/tempoly"))),
        output.constData());
}

void TestInstall::uninstallsThroughALinkTwice()
{
    // A MIME type of the user's in the data folder before the install, and files of the user's
    // that carry Tempoly's names in the home itself, one folder above the prefix.
    const QString home = m_dir.filePath(QStringLiteral("link-home"));
    const QString prefix = home + QStringLiteral("/.local");
    const QString mine = prefix + QStringLiteral("/share/mime/packages/mine.xml");
    QVERIFY(QDir().mkpath(QFileInfo(mine).path()));
    store(mine,
        "<?xml version=\"1.0\"?>\n<mime-info "
        "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "<mime-type type=\"text/x-mine\"><glob pattern=\"*.mine\"/></mime-type>\n"
        "</mime-info>\n");
    for (const QString &path :
        { QStringLiteral("bin/tempoly"), QStringLiteral("share/man/man1/tempoly.1"),
            QStringLiteral("share/mime/packages/tempoly.xml"),
            QStringLiteral("share/mime/mine.txt") }) {
        QVERIFY(QDir().mkpath(QFileInfo(home + QLatin1Char('/') + path).path()));
        store(home + QLatin1Char('/') + path, "the user's own " + path.toUtf8() + '\n');
    }
    const QMap<QString, QByteArray> users = snapshot(home);
    const bool haveMimeTool = haveCheckTool(QStringLiteral("update-mime-database"));
    if (haveMimeTool)
        QCOMPARE(
            runIn(home,
                { QStringLiteral("update-mime-database"), prefix + QStringLiteral("/share/mime") },
                homeEnvironment(home))
                .exitCode,
            0);
    installBuild(prefix);
    if (QTest::currentTestFailed())
        return;

    // The user's own command for the uninstall, a link in ~/.local/bin, run from another folder.
    const QString link = prefix + QStringLiteral("/bin/tempoly-uninstall");
    QVERIFY(QFile::link(QStringLiteral("../share/tempoly/uninstall"), link));
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QProcessEnvironment env = homeEnvironment(home);
    const Outcome first = runIn(elsewhere, { link }, env);
    QVERIFY2(first.exitCode == 0, first.output.constData());
    QVERIFY2(first.output.contains("Tempoly is uninstalled from " + QFile::encodeName(prefix)),
        first.output.constData());

    // The user's files stay as they were; of Tempoly's nothing is left in the prefix.
    QMap<QString, QByteArray> left = snapshot(home);
    QCOMPARE(left.take(QStringLiteral(".local/bin/tempoly-uninstall")),
        "-> " + QFile::encodeName(prefix + QStringLiteral("/share/tempoly/uninstall")));
    for (auto it = users.begin(); it != users.end(); ++it)
        QCOMPARE(left.take(it.key()), it.value());
    for (auto it = left.begin(); it != left.end(); ++it) {
        QVERIFY2(it.key().startsWith(QStringLiteral(".local/share/mime/")), qPrintable(it.key()));
        QVERIFY2(!it.value().contains("tempoly"), qPrintable(it.key()));
    }
    // The user's type is still known, with its database rebuilt.
    if (haveMimeTool)
        QVERIFY(readBytes(prefix + QStringLiteral("/share/mime/globs2"))
                    .contains("text/x-mine:*.mine"));
    QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("/lib/tempoly")));
    QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("/share/applications")));

    // Again: the link leads nowhere now, and that is all the shell says.
    const QMap<QString, QByteArray> after = snapshot(home);
    const Outcome second
        = runIn(elsewhere, { QStringLiteral("/bin/sh"), QStringLiteral("-c"), link }, env);
    QVERIFY(second.exitCode != 0);
    QVERIFY2(second.output.contains("not found"), second.output.constData());
    QCOMPARE(snapshot(home), after);

    // The uninstall of a prefix that holds no Tempoly (one copied back by hand, say) says so and
    // removes nothing.
    const QString script = prefix + QStringLiteral("/share/tempoly/uninstall");
    QVERIFY(QDir().mkpath(QFileInfo(script).path()));
    QVERIFY(QFile::copy(
        qEnvironmentVariable("TEMPOLY_SOURCE_DIR") + QStringLiteral("/data/uninstall.sh"), script));
    const QMap<QString, QByteArray> restored = snapshot(home);
    const Outcome third = runIn(elsewhere, { link }, env);
    QVERIFY2(third.exitCode == 0, third.output.constData());
    QCOMPARE(third.output,
        "Tempoly is not installed in " + QFile::encodeName(prefix) + ": nothing to remove.\n");
    QCOMPARE(snapshot(home), restored);
}

void TestInstall::uninstallRefusedWithoutWriteAccess()
{
    const QString home = installedHome(QStringLiteral("locked-home"));
    if (QTest::currentTestFailed())
        return;
    const QString prefix = home + QStringLiteral("/.local");
    const QString uninstall = prefix + QStringLiteral("/share/tempoly/uninstall");
    QProcessEnvironment env = homeEnvironment(home);
    QStringList command { uninstall };
    const QString locked = prefix + QStringLiteral("/share/applications");
    const QFile::Permissions permissions = QFile::permissions(locked);
    if (::geteuid() == 0) {
        // Root may write anything: another user, who can read the prefix but not write it, runs
        // it instead.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        TEMPOLY_NEED(
            !setpriv.isEmpty(), "needs setpriv (util-linux) to run the uninstall as another user");
        QVERIFY(QFile::setPermissions(
            m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther));
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("nobody")));
        command = QStringList { setpriv, QStringLiteral("--reuid=65534"),
            QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), uninstall };
    } else {
        QVERIFY(QFile::setPermissions(locked,
            permissions
                & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther)));
    }
    const QMap<QString, QByteArray> before = snapshot(home);
    const Outcome outcome = runIn(m_dir.path(), command, env);
    QFile::setPermissions(locked, permissions);
    QVERIFY2(outcome.exitCode == 1, outcome.output.constData());
    QVERIFY2(outcome.output.startsWith("Tempoly cannot be uninstalled from "
                 + QFile::encodeName(prefix) + " by you: you cannot write\n"),
        outcome.output.constData());
    QVERIFY2(outcome.output.contains("\n  " + QFile::encodeName(locked) + '\n'),
        outcome.output.constData());
    QVERIFY(outcome.output.endsWith(
        "Nothing was removed. Run this as the user who installed Tempoly there.\n"));
    QCOMPARE(snapshot(home), before);
}

void TestInstall::uninstallStaysInThePrefix_data()
{
    QTest::addColumn<QString>(
        "link"); // a folder of the prefix, replaced by a link after the install
    QTest::addColumn<QStringList>("files"); // in the folder the link leads to, with Tempoly's names
    QTest::addColumn<QStringList>("folders"); // empty, in that folder, with Tempoly's names

    QTest::newRow("the prefix's child")
        << QStringLiteral("lib") << QStringList { QStringLiteral("tempoly/tempoly") }
        << QStringList { QStringLiteral("tempoly") };
    QTest::newRow("a deeper folder")
        << QStringLiteral("share/icons")
        << QStringList { QStringLiteral("hicolor/scalable/apps/tempoly.svg") }
        << QStringList { QStringLiteral("hicolor/16x16/apps") };
    QTest::newRow("the file's folder")
        << QStringLiteral("share/icons/hicolor/scalable/apps")
        << QStringList { QStringLiteral("tempoly.svg") } << QStringList();
    // The database there would be rebuilt.
    QTest::newRow("the MIME folder")
        << QStringLiteral("share/mime") << QStringList { QStringLiteral("packages/tempoly.xml") }
        << QStringList { QStringLiteral("application") };
}

void TestInstall::uninstallStaysInThePrefix()
{
    // After the install a folder of the prefix became a link to another that holds files and
    // empty folders of the same names: none of those is the install's.
    QFETCH(QString, link);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    const QString name
        = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString home = installedHome(name);
    if (QTest::currentTestFailed())
        return;
    const QString prefix = home + QStringLiteral("/.local");
    const QString elsewhere = m_dir.filePath(name + QStringLiteral("-elsewhere"));
    for (const QString &file : std::as_const(files))
        store(elsewhere + QLatin1Char('/') + file, "not Tempoly's\n");
    for (const QString &folder : std::as_const(folders))
        QVERIFY(QDir().mkpath(elsewhere + QLatin1Char('/') + folder));
    QVERIFY(QDir().rename(
        prefix + QLatin1Char('/') + link, m_dir.filePath(name + QStringLiteral("-moved"))));
    QVERIFY(QFile::link(elsewhere, prefix + QLatin1Char('/') + link));
    const QMap<QString, QByteArray> theirs = snapshot(elsewhere);
    const QStringList theirFolders = foldersBelow(elsewhere);

    const Outcome outcome = runIn(m_dir.path(),
        { prefix + QStringLiteral("/share/tempoly/uninstall") }, homeEnvironment(home));
    QCOMPARE(snapshot(elsewhere), theirs);
    QCOMPARE(foldersBelow(elsewhere), theirFolders);
    QVERIFY2(outcome.exitCode == 1, outcome.output.constData());
    // Each is named, with where it is.
    for (const QString &file : std::as_const(files)) {
        const QString listed = prefix + QLatin1Char('/') + link + QLatin1Char('/') + file;
        QVERIFY2(
            outcome.output.contains("\n  " + QFile::encodeName(listed) + " (in "
                + QFile::encodeName(QFileInfo(elsewhere + QLatin1Char('/') + file).path()) + ")\n"),
            outcome.output.constData());
    }
    // What lies in the prefix went all the same.
    QVERIFY2(outcome.output.contains("Tempoly is uninstalled from " + QFile::encodeName(prefix)),
        outcome.output.constData());
    for (const QString &path :
        { QStringLiteral("bin/tempoly"), QStringLiteral("share/man/man1/tempoly.1"),
            QStringLiteral("share/applications/tempoly.desktop"), QStringLiteral("share/tempoly") })
        QVERIFY2(!QFileInfo(prefix + QLatin1Char('/') + path).exists(), qPrintable(path));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
