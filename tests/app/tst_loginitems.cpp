// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The login items as the program lists, takes and gives them back, run as the user runs it, in
// folders of the test's own: every run has XDG_CONFIG_HOME, XDG_CONFIG_DIRS and
// XDG_CURRENT_DESKTOP pinned, so that nothing reads the machine's /etc/xdg/autostart. What the
// program says starts is checked against systemd's own generator of the login units.

#include "support/need.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Path of systemd's user generator, which turns XDG autostart entries into units; each test that
// uses it first checks that this file and the condition helper both exist.
const QString generator
    = QStringLiteral("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator");
// The helper that generated units name in their ExecCondition= line; generatorStarts runs it with
// the same arguments to learn whether a unit would start under the test's desktop.
const QString condition = QStringLiteral("/lib/systemd/systemd-xdg-autostart-condition");

// Outcome of one child process; status stays -1 when the child did not finish within the wait or
// ended by a signal, so a kill never reads as an exit code.
struct Run
{
    int status = -1;
    // Everything the child wrote to standard output, read only after it has exited.
    QByteArray out;
    QByteArray err;
};

// A file's bytes and mode, for a folder as it is.
using FolderState = QMap<QString, QPair<QByteArray, int>>;

} // namespace

// Runs the program as a separate process against one temporary tree, whose subfolders stand for
// home, user config, two system config folders, state, data, a bin holding a recorder script, and
// the program copy. init rebuilds that tree before each test.
class LoginItemsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Value given to XDG_CURRENT_DESKTOP in every run; init sets it back to KDE, and the
    // data-driven listing test overrides it for each row.
    QString m_desktop = QStringLiteral("KDE");

    // Every fixture path is relative to the one temporary dir, which lives as long as the test
    // object, so files persist from test to test unless init removes their folder.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Writes exact bytes and then sets the mode with chmod, so the mode does not depend on the
    // umask; folderState compares modes later. A failed check returns from this helper only, and
    // the calling test goes on.
    void write(const QString &relative, const QByteArray &bytes, int mode = 0644)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QVERIFY(QFile::setPermissions(path(relative), QFileDevice::Permissions(0)) || true);
        QCOMPARE(::chmod(QFile::encodeName(path(relative)).constData(), mode_t(mode)), 0);
    }

    // Builds the environment from nothing rather than inheriting one, so only these variables
    // reach the child, and the machine's own config, desktop and locale cannot leak in. The two
    // system folders are joined with ':', giving system1 precedence over system2.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_CONFIG_DIRS", path("system1") + ':' + path("system2"));
        env.insert("XDG_CURRENT_DESKTOP", m_desktop);
        env.insert("XDG_STATE_HOME", path("state"));
        env.insert("XDG_DATA_HOME", path("data"));
        // bin comes first on PATH, so Exec=recorder and TryExec=recorder resolve to the fixture
        // script, while no-such-program-here resolves nowhere.
        env.insert("PATH", path("bin") + QStringLiteral(":/usr/bin:/bin"));
        // A zh_CN UTF-8 locale, so localised keys such as Name[zh_CN] are chosen and non-ASCII
        // text passes through the output.
        env.insert("LANG", "zh_CN.UTF-8");
        // The sanitizer options are the only values passed on from the test's own environment, so
        // an instrumented build keeps its settings in the child.
        for (const char *sanitizer : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" })
            if (qEnvironmentVariableIsSet(sanitizer))
                env.insert(sanitizer, qEnvironmentVariable(sanitizer));
        return env;
    }

    // Starts the program with the pinned environment and waits up to 60 s; stdout and stderr are
    // read only once it has exited.
    Run run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = environment();
        // LeakSanitizer cannot look at a process that strace traces, and fails its end.
        if (program == QLatin1StringView("strace"))
            env.insert("ASAN_OPTIONS",
                env.value("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0:symbolize=0"));
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        Run result;
        if (!process.waitForFinished(60000))
            return result;
        // A crash or kill maps to -1, because exitCode carries no meaning for a process that did
        // not exit normally.
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // Runs the copy that init made inside the tree, not the build's own binary.
    Run tempoly(const QStringList &arguments) { return run(path("program/tempoly"), arguments); }

    // id -> state, and id -> the whole line, from --login-items.
    QMap<QByteArray, QByteArrayList> listing()
    {
        const Run result = tempoly({ "--login-items" });
        // QCOMPARE needs a void function to return from, so it runs in an immediately called
        // lambda; a failure is recorded and the parsing still goes on.
        [&] { QCOMPARE(result.status, 0); }();
        QMap<QByteArray, QByteArrayList> items;
        // Each non-empty line is split on tabs. Field 0 is the id and keys the map, and the whole
        // split list is the value: id, state, name, command and source path, as the checks below
        // read them. A repeated id keeps only the last line.
        for (const QByteArray &line : result.out.split('\n'))
            if (!line.isEmpty())
                items.insert(line.split('\t').value(0), line.split('\t'));
        return items;
    }

    // The source files of the units that systemd's generator makes and whose condition holds
    // under the test's desktop.
    QSet<QByteArray> generatorStarts()
    {
        // The generator's normal, early and late output folders all point at one temporary dir,
        // which is deleted when this function returns.
        QTemporaryDir out;
        const Run result = run(generator, { out.path(), out.path(), out.path() });
        [&] { QCOMPARE(result.status, 0); }();
        QSet<QByteArray> sources;
        // Units that start at login are linked from this target's wants folder. QDir::System makes
        // the listing include symlinks whose targets cannot be resolved.
        QDir wants(out.filePath("xdg-desktop-autostart.target.wants"));
        for (const QString &unit : wants.entryList(QDir::Files | QDir::System)) {
            QFile file(wants.filePath(unit));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QByteArray source;
            QStringList conditionArguments;
            bool hasCondition = false;
            for (const QByteArray &line : file.readAll().split('\n')) {
                // SourcePath= names the desktop entry the unit was made from; mid(11) drops the
                // key.
                if (line.startsWith("SourcePath="))
                    source = line.mid(11);
                if (line.startsWith("ExecCondition=")) {
                    hasCondition = true;
                    // Two quoted arguments after the program.
                    const QList<QByteArray> parts = line.mid(14).split('"');
                    for (int i = 1; i < parts.size(); i += 2)
                        conditionArguments.append(QString::fromUtf8(parts[i]));
                }
            }
            // A unit without ExecCondition= always counts. A unit with one counts only if the
            // helper, run in the pinned environment and so under the test's desktop, exits 0.
            if (!hasCondition || run(condition, conditionArguments).status == 0)
                sources.insert(source);
        }
        return sources;
    }

    // Snapshot of every file below a folder, recursive and hidden ones included, keyed by absolute
    // path, with its bytes and permission bits. Two snapshots are equal only if no file was added,
    // removed, rewritten or given another mode; an unreadable file holds a marker text instead of
    // its bytes.
    FolderState folderState(const QString &relative)
    {
        FolderState state;
        QDirIterator it(path(relative), QDir::Files | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : "<unreadable>";
            struct stat st;
            ::lstat(QFile::encodeName(file).constData(), &st);
            // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
            // bits.
            state.insert(file, { bytes, int(st.st_mode & 07777) });
        }
        return state;
    }

    // A few entries of each kind that takes part in a take.
    void writeTakeFixture()
    {
        write("config/autostart/mine.desktop",
            "[Desktop Entry]\r\nType=Application\r\nName=Mine\r\nExec=recorder mine\r\n", 0640);
        write("config/autostart/over.desktop",
            "[Desktop Entry]\nType=Application\nName=Over\nExec=recorder over\n");
        write("system1/autostart/over.desktop",
            "[Desktop Entry]\nType=Application\nName=OverSystem\nExec=recorder oversystem\n");
        write("system1/autostart/sys.desktop",
            "[Desktop Entry]\nType=Application\nName=Sys\nExec=recorder sys\n");
        write("system2/autostart/other.desktop",
            "[Desktop Entry]\nType=Application\nName=Other\nExec=recorder other\n");
    }

private slots:
    // Called before each test, and also once per round by the two fault tests, so it resets
    // everything: each listed folder is removed, the program is copied again, and the desktop goes
    // back to KDE.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_desktop = QStringLiteral("KDE");
        for (const char *folder : { "config", "system1", "system2", "state", "data", "program" })
            QDir(path(folder)).removeRecursively();
        QVERIFY(QDir().mkpath(path("program")));
        // TEMPOLY_EXE names the built program. The take tests look for the task beside this copy
        // in program/, so removing program/ above also drops earlier tasks.
        QVERIFY(QFile::copy(qEnvironmentVariable("TEMPOLY_EXE"), path("program/tempoly")));
        // The recorder appends a nanosecond timestamp and its arguments to $HOME/starts, so each
        // launch leaves a trace. Mode 0755 makes it executable for both Exec= and TryExec=.
        write("bin/recorder", "#!/bin/sh\necho \"$(date +%s%N) $*\" >> \"$HOME/starts\"\n", 0755);
        QDir(path("home")).removeRecursively();
        QVERIFY(QDir().mkpath(path("home")));
    }

    void listsByTheAutostartRules_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::newRow("KDE") << QByteArray("KDE");
        QTest::newRow("GNOME") << QByteArray("GNOME");
        QTest::newRow("two desktops") << QByteArray("ubuntu:GNOME");
        // An empty value still sets XDG_CURRENT_DESKTOP, only to an empty string.
        QTest::newRow("none") << QByteArray();
    }
    void listsByTheAutostartRules()
    {
        QFETCH(QByteArray, desktop);
        TEMPOLY_NEED(QFile::exists(generator) && QFile::exists(condition),
            "needs systemd's xdg-autostart generator");
        m_desktop = QString::fromUtf8(desktop);
        const QByteArray head = "[Desktop Entry]\nType=Application\n";
        // id, folder, bytes, state under each desktop (KDE, GNOME, ubuntu:GNOME, none)
        struct Entry
        {
            const char *folder;
            const char *id;
            QByteArray bytes;
            // An entry left {} has null pointers here. It shares its id with an entry in a
            // higher-precedence folder, and only that winning copy is listed.
            const char *states[4];
        };
        // Precedence runs config, then system1, then system2. So first.desktop is listed from
        // system1 even though system2's copy is Hidden, and hidden.desktop is off because the
        // user's copy is Hidden=true.
        const QList<Entry> entries = {
            { "config", "plain.desktop", head + "Name=Plain\nExec=recorder plain\n",
                { "starts", "starts", "starts", "starts" } },
            { "system1", "system.desktop", head + "Name=System\nExec=recorder system\n",
                { "session", "session", "session", "session" } },
            { "config", "shadow.desktop", head + "Name=Mine\nExec=recorder mine\n",
                { "starts", "starts", "starts", "starts" } },
            { "system1", "shadow.desktop", head + "Name=System's\nExec=recorder theirs\n", {} },
            { "system1", "first.desktop", head + "Name=First\nExec=recorder first\n",
                { "session", "session", "session", "session" } },
            { "system2", "first.desktop", head + "Name=Second\nExec=recorder second\nHidden=true\n",
                {} },
            { "config", "hidden.desktop", head + "Name=Hidden\nExec=recorder x\nHidden=true\n",
                { "off", "off", "off", "off" } },
            { "system2", "hidden.desktop", head + "Name=Hidden's\nExec=recorder x\n", {} },
            { "config", "disabled.desktop",
                head + "Name=Disabled\nExec=recorder d\nX-GNOME-Autostart-enabled=false\n",
                { "off", "off", "off", "off" } },
            { "config", "onlygnome.desktop", head + "Name=G\nExec=recorder g\nOnlyShowIn=GNOME;\n",
                { "not-here", "starts", "starts", "not-here" } },
            { "config", "notkde.desktop", head + "Name=K\nExec=recorder k\nNotShowIn=KDE;XFCE;\n",
                { "not-here", "starts", "starts", "starts" } },
            { "config", "tryexec.desktop",
                head + "Name=T\nExec=recorder t\nTryExec=no-such-program-here\n",
                { "not-here", "not-here", "not-here", "not-here" } },
            { "config", "tryexecfound.desktop",
                head + "Name=T\nExec=recorder t\nTryExec=recorder\n",
                { "starts", "starts", "starts", "starts" } },
            { "config", "noprogram.desktop", head + "Name=N\nExec=no-such-program-here\n",
                { "not-here", "not-here", "not-here", "not-here" } },
            { "config", "link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=http://x/\n",
                { "not-here", "not-here", "not-here", "not-here" } },
            { "config", "phase.desktop",
                head
                    + "Name=P\nExec=recorder p\nX-GNOME-Autostart-Phase=Initialization\n"
                      "OnlyShowIn=GNOME;\n",
                { "not-here", "session", "session", "not-here" } },
            { "config", "kdephase.desktop",
                head + "Name=KP\nExec=recorder kp\nX-KDE-autostart-phase=1\n",
                { "session", "session", "session", "session" } },
            { "config", "restart.desktop",
                head + "Name=R\nExec=recorder r\nX-GNOME-AutoRestart=true\n",
                { "session", "session", "session", "session" } },
            { "config", "localised.desktop",
                head + "Name=Mail\nName[zh]=邮件客户端\nName[zh_CN]=邮件\nExec=recorder m\n",
                { "starts", "starts", "starts", "starts" } },
            { "config", "fieldcodes.desktop",
                head + "Name=F\nExec=recorder --open %U \"a b\" %%\nIcon=f\n",
                { "starts", "starts", "starts", "starts" } },
            { "config", "tab\tname.desktop",
                head + "Name=Tab\\tName\nExec=recorder a\tb \x1b[31m\n",
                { "starts", "starts", "starts", "starts" } },
        };
        // Picks the states column for the row. Any other non-empty value falls to 2; for example,
        // "ubuntu:GNOME" is neither KDE, GNOME nor empty.
        const int column = desktop == "KDE" ? 0
            : desktop == "GNOME"            ? 1
            : desktop.isEmpty()             ? 3
                                            : 2;
        // An id containing a tab is written to disk as it is; only the listing escapes it.
        for (const Entry &entry : entries)
            write(QString::fromLatin1(entry.folder) + "/autostart/" + QString::fromUtf8(entry.id),
                entry.bytes);

        const QMap<QByteArray, QByteArrayList> items = listing();
        QSet<QByteArray> saysStarting;
        for (const Entry &entry : entries) {
            // Shadowed copies have null states and are skipped; their winning copy is checked in
            // its own row.
            if (!entry.states[0])
                continue;
            // The listing shows a tab in an id as backslash-t, so the map key is the escaped form:
            // tab<TAB>name.desktop is looked up as tab\tname.desktop.
            const QByteArray shownId = QByteArray(entry.id).replace('\t', "\\t");
            QVERIFY2(items.contains(shownId), entry.id);
            const QByteArrayList &line = items[shownId];
            QCOMPARE(line.size(), 5);
            QVERIFY2(line[1] == entry.states[column], entry.id);
            // The source path must be the winning folder's copy, written with the same escaping as
            // the id.
            QCOMPARE(line[4], QFile::encodeName(path(entry.folder)) + "/autostart/" + shownId);
        }
        // Only starts and session count as launched at login for the comparison with the
        // generator; off, not-here and taken do not.
        for (const QByteArrayList &line : items)
            if (line[1] == "starts" || line[1] == "session")
                saysStarting.insert(line[4]);

        // Under the zh_CN locale, Name[zh_CN] is chosen over both Name[zh] and Name.
        QCOMPARE(items.value("localised.desktop").value(2), QByteArray("邮件"));
        // Field codes such as %U and %% stay in the command column as written.
        QCOMPARE(items.value("fieldcodes.desktop").value(3),
            QByteArray("recorder --open %U \"a b\" %%"));
        // Nothing from the file acts on the terminal.
        QCOMPARE(items.value("tab\\tname.desktop").value(2), QByteArray("Tab\\tName"));
        // A tab and the escape byte from the file are shown as backslash sequences, so no raw
        // control byte reaches the output.
        QCOMPARE(
            items.value("tab\\tname.desktop").value(3), QByteArray("recorder a\\tb \\x1b[31m"));

        // The generator's units, but for the two that it knows nothing of: GNOME's phases, which
        // gnome-session starts, and GNOME's own switch.
        // As the listing shows them.
        QSet<QByteArray> generated;
        // The generator's paths get the same tab escaping as the listing, so the two sets can be
        // compared.
        for (QByteArray source : generatorStarts())
            generated.insert(source.replace('\t', "\\t"));
        // disabled.desktop is removed from the generator's side, since the program calls it off.
        // phase.desktop is removed from the program's side, since the program says session under
        // GNOME.
        generated.remove(QFile::encodeName(path("config/autostart/disabled.desktop")));
        saysStarting.remove(QFile::encodeName(path("config/autostart/phase.desktop")));
        QCOMPARE(saysStarting, generated);
    }

    // A regular file where the autostart folder belongs must end the listing with status 2 and an
    // error that names the folder.
    void failsOnAnUnreadableFolder()
    {
        write("config/autostart", "a file where the folder should be");
        const Run result = tempoly({ "--login-items" });
        QCOMPARE(result.status, 2);
        QVERIFY(result.err.contains("autostart"));
    }

    // Takes four entries from three folders, then takes once more, then restores. The config
    // folder must come back byte for byte and mode for mode, plus the late entry that was added in
    // between.
    void takesRunsAndRestores()
    {
        TEMPOLY_NEED(QFile::exists(generator) && QFile::exists(condition),
            "needs systemd's xdg-autostart generator");
        writeTakeFixture();
        const FolderState before = folderState("config");
        const QSet<QByteArray> unitsBefore = generatorStarts();

        // Ids from the user folder (mine, over) and from both system folders (sys, other); the
        // order given is the order the task runs them in.
        Run result = tempoly({ "--take-login-items", "sys.desktop", "mine.desktop", "over.desktop",
            "other.desktop" });
        QCOMPARE(result.status, 0);
        QVERIFY2(result.err.isEmpty(), result.err.constData());
        QMap<QByteArray, QByteArrayList> items = listing();
        for (const char *id : { "sys.desktop", "mine.desktop", "over.desktop", "other.desktop" })
            QCOMPARE(items.value(id).value(1), QByteArray("taken"));
        // The session starts none of them now, but Tempoly.
        const QSet<QByteArray> units = generatorStarts();
        // After the take, the only unit the generator makes is the program's own login entry.
        QCOMPARE(units,
            QSet<QByteArray> { QFile::encodeName(path("config/autostart/tempoly-login.desktop")) });
        // Reads the login entry only if it exists, so a missing file fails the check below on an
        // empty text.
        const QByteArray entry = QFile(path("config/autostart/tempoly-login.desktop")).exists()
            ? [&] {
                  QFile f(path("config/autostart/tempoly-login.desktop"));
                  (void)f.open(QIODevice::ReadOnly);
                  return f.readAll();
              }()
            : QByteArray();
        // Exec= must name the program copy and be followed by at least one argument.
        QVERIFY(entry.contains("Exec=" + QFile::encodeName(path("program/tempoly")) + ' '));

        // The task, in order, each a desktop entry to the check.
        const QString task = path("program/登录启动.lst");
        const Run check = tempoly({ "--check", task });
        QCOMPARE(check.status, 0);
        const QByteArrayList lines = check.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        const char *order[] = { "sys.desktop", "mine.desktop", "over.desktop", "other.desktop" };
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(lines[i].contains("\tdesktop-entry\t"), lines[i].constData());
            QVERIFY2(lines[i].contains(order[i]), lines[i].constData());
            // Field 1 grows from 10 by 5 per step; the fourth step (i = 3) must read 25.
            QVERIFY2(lines[i].split('\t').value(1).toDouble() == 10 + 5 * i, lines[i].constData());
        }

        // A second take adds to the same task and leaves the taken ones as they are.
        write("config/autostart/late.desktop",
            "[Desktop Entry]\nType=Application\nName=Late\nExec=recorder late\n");
        // With no ids given, the take picks up late.desktop, the only entry not yet taken, and the
        // task grows to five steps.
        QCOMPARE(tempoly({ "--take-login-items" }).status, 0);
        QCOMPARE(listing().value("late.desktop").value(1), QByteArray("taken"));
        QCOMPARE(tempoly({ "--check", task }).out.trimmed().split('\n').size(), 5);

        result = tempoly({ "--restore-login-items" });
        QCOMPARE(result.status, 0);
        QVERIFY2(result.err.isEmpty(), result.err.constData());
        // late.desktop was written after the snapshot and belongs to the user, so the restore
        // keeps it exactly as written, with write's default mode 0644.
        FolderState withLate = before;
        withLate.insert(path("config/autostart/late.desktop"),
            { "[Desktop Entry]\nType=Application\nName=Late\nExec=recorder late\n", 0644 });
        QCOMPARE(folderState("config"), withLate);
        QSet<QByteArray> unitsWithLate = unitsBefore;
        unitsWithLate.insert(QFile::encodeName(path("config/autostart/late.desktop")));
        QCOMPARE(generatorStarts(), unitsWithLate);
        // The task stays, the user's now.
        QVERIFY(QFile::exists(task));
        // The program's store of copies under state must be empty or gone; a missing folder also
        // snapshots as empty.
        QCOMPARE(folderState("state/tempoly/login-items"), FolderState());
    }

    // A file already at the task's name that the program did not make must stop the take with
    // status 2 before anything in config changes.
    void refusesATaskItDidNotMake()
    {
        writeTakeFixture();
        write("program/登录启动.lst", "1\r\nsomething\r\n");
        const FolderState before = folderState("config");
        const Run result = tempoly({ "--take-login-items" });
        QCOMPARE(result.status, 2);
        QVERIFY(!result.err.isEmpty());
        QCOMPARE(folderState("config"), before);
    }

    // After a take, the override written for sys.desktop is replaced with other content. The
    // restore must keep that file, name it in its errors with status 1, and still bring back
    // mine.desktop.
    void leavesAChangedOverrideAlone()
    {
        writeTakeFixture();
        QCOMPARE(tempoly({ "--take-login-items", "sys.desktop", "mine.desktop" }).status, 0);
        write("config/autostart/sys.desktop", "[Desktop Entry]\nName=Someone's own\n");
        const Run result = tempoly({ "--restore-login-items" });
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains("sys.desktop"), result.err.constData());
        QCOMPARE(folderState("config").value(path("config/autostart/sys.desktop")).first,
            QByteArray("[Desktop Entry]\nName=Someone's own\n"));
        QVERIFY(QFile::exists(path("config/autostart/mine.desktop")));
    }

    // Every rename and every write of a take, and of a restore, fails once in turn, or the
    // program is killed there: the folders are then as before, or as before once a restore
    // has run to its end.
    void survivesAFaultAtEveryStep_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("inRestore");
        // Each fault is strace's list of system calls and the action to take; the test adds when=
        // so that only the n-th matching call is hit.
        QTest::newRow("take, rename fails")
            << QStringLiteral("rename,renameat,renameat2:error=EIO") << false;
        QTest::newRow("take, write fails")
            << QStringLiteral("write,pwrite64,writev:error=ENOSPC") << false;
        QTest::newRow("take, killed at a rename")
            << QStringLiteral("rename,renameat,renameat2,unlink,unlinkat:signal=KILL") << false;
        QTest::newRow("restore, rename fails")
            << QStringLiteral("rename,renameat,renameat2:error=EIO") << true;
        QTest::newRow("restore, unlink fails")
            << QStringLiteral("unlink,unlinkat:error=EIO") << true;
        QTest::newRow("restore, killed at a rename")
            << QStringLiteral("rename,renameat,renameat2,unlink,unlinkat:signal=KILL") << true;
    }
    // Round n injects the fault at the n-th matching call, each time on a fresh tree. The loop
    // ends at the first round the program finishes cleanly, meaning n went past the last such
    // call.
    void survivesAFaultAtEveryStep()
    {
        QFETCH(QString, fault);
        QFETCH(bool, inRestore);
        TEMPOLY_NEED(!QStandardPaths::findExecutable("strace").isEmpty(), "needs strace");
        const QStringList take
            = { "--take-login-items", "sys.desktop", "mine.desktop", "over.desktop" };
        for (int n = 1;; ++n) {
            init();
            writeTakeFixture();
            const FolderState before = folderState("config");
            // For restore rows, a clean take runs first, so that the fault lands in the restore.
            if (inRestore)
                QCOMPARE(tempoly(take).status, 0);
            const QStringList arguments
                = inRestore ? QStringList { "--restore-login-items" } : take;
            // -f follows every thread and child, and -o /dev/null drops the trace, so stderr holds
            // only the program's own output.
            const Run faulty = run(QStringLiteral("strace"),
                QStringList { "-f", "-o", "/dev/null", "-e",
                    QStringLiteral("inject=%1:when=%2").arg(fault).arg(n), path("program/tempoly") }
                    + arguments);
            const bool failed = faulty.status != 0;
            // A fault that falls in AddressSanitizer's own start-up ends the program before it
            // begins: the state must be as before all the same.
            const bool inSanitizer = faulty.err.contains("AddressSanitizer: CHECK failed");
            // A plain failure must exit with status 2. A kill shows as -1 from run, and a
            // sanitizer start-up failure has its own status, so neither of those is checked.
            if (failed && !fault.contains("KILL") && !inSanitizer)
                QVERIFY2(faulty.status == 2,
                    qPrintable(QStringLiteral("step %1, status %2: %3")
                                   .arg(n)
                                   .arg(faulty.status)
                                   .arg(QString::fromUtf8(faulty.err))));
            // Where the take went through, its restore must give everything back too.
            const Run restore = tempoly({ "--restore-login-items" });
            // Whatever the fault did, an ordinary restore afterwards must succeed and bring config
            // back to the snapshot.
            QVERIFY2(restore.status == 0,
                qPrintable(
                    QStringLiteral("step %1: %2").arg(n).arg(QString::fromUtf8(restore.err))));
            QVERIFY2(folderState("config") == before, qPrintable(QStringLiteral("step %1").arg(n)));
            if (!failed)
                break;
            // Caps the rounds in case the fault is met on every run.
            QVERIFY2(n < 200, "the fault never stops being met");
        }
    }

    // Killed at a random moment of a take, any number of times: a restore gives it all back.
    void survivesRandomKills()
    {
        TEMPOLY_NEED(!QStandardPaths::findExecutable("strace").isEmpty(), "needs strace");
        for (int round = 0; round < 8; ++round) {
            init();
            writeTakeFixture();
            const FolderState before = folderState("config");
            // bounded excludes the upper limit, so n runs from 1 to 399. With inject=all, the n-th
            // system call of any kind is killed; if the take finishes in fewer calls, it completes
            // and the restore must undo it.
            const int n = QRandomGenerator::global()->bounded(1, 400);
            (void)run(QStringLiteral("strace"),
                { "-f", "-o", "/dev/null", "-e",
                    QStringLiteral("inject=all:signal=KILL:when=%1").arg(n),
                    path("program/tempoly"), "--take-login-items" });
            QCOMPARE(tempoly({ "--restore-login-items" }).status, 0);
            QVERIFY2(folderState("config") == before,
                qPrintable(QStringLiteral("killed at system call %1").arg(n)));
        }
    }
};

// No GUI application object is needed, since the program always runs as a child process.
QTEST_GUILESS_MAIN(LoginItemsTest)
#include "tst_loginitems.moc"
