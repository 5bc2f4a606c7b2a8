// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fileio.h"
#include "platform/filesystem.h"
#include "storage/taskfolder.h"
#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Runs the task folder's list, path, create, make and delete operations against a fresh temporary
// folder for each test, and checks how the folders for tasks and settings are chosen from HOME,
// XDG_DATA_HOME and XDG_CONFIG_HOME. init makes the folder and keeps its path as bytes, make fills
// it with entries named by raw bytes, and cleanup empties it after each test. Data-driven tests
// hand their rows through QFETCH to one check each. The two environment tests save HOME and both
// XDG variables, set them, call chooseTaskFolder, and put the saved values back before comparing
// anything. ListOutcome and FolderLayout are declared as metatypes so they can be data columns.
Q_DECLARE_METATYPE(ListOutcome)
Q_DECLARE_METATYPE(FolderLayout)

// The task folder's operations on a temporary folder: the entries it lists and their order,
// and creating and deleting a task.
class TestTaskFolder : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_path; // with its trailing '/'

    // Files by their names' bytes; a name ending in '/' is a folder.
    void make(const QByteArrayList &entries)
    {
        // QVERIFY and QCOMPARE return only from this helper, so a test that calls make goes on
        // after a failed entry. mkpath also makes any missing parents of a folder entry. A file
        // entry passes only when createNewFile returns 0.
        for (const QByteArray &entry : entries) {
            if (entry.endsWith('/'))
                QVERIFY(QDir().mkpath(QFile::decodeName(m_path + entry)));
            else
                QCOMPARE(FileSystem::createNewFile(m_path + entry), 0);
        }
    }

    // Any nonzero result from readRegularFile gives "<missing>", which no check expects. A file
    // that cannot be read therefore fails the comparison, where returning empty data would have
    // matched an empty task file.
    static QByteArray bytesOf(const QByteArray &path)
    {
        QByteArray data;
        return FileSystem::readRegularFile(path, data) == 0 ? data : QByteArray("<missing>");
    }

private slots:
    // Replacing the unique_ptr deletes the previous QTemporaryDir, so each test starts in a new,
    // empty folder. The path is kept as encoded bytes so that names which are not valid text can
    // be joined to it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = QFile::encodeName(m_dir->path()) + '/';
    }
    void cleanup() { emptyFolder(m_path); }

    // Each row gives the entries to make, the outcome expected, and the task names in listed
    // order. Only names ending in lowercase ".lst" count: "upper.LST" and "a.lst.bak" leave the
    // folder with NoFileFound.
    void listing_data()
    {
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<ListOutcome>("outcome");
        QTest::addColumn<QByteArrayList>("names");

        QTest::newRow("empty folder")
            << QByteArrayList() << ListOutcome::NoFileFound << QByteArrayList();
        QTest::newRow("no task among other files")
            << QByteArrayList { "Tempoly.ini", "notes.txt", "upper.LST", "a.lst.bak" }
            << ListOutcome::NoFileFound << QByteArrayList();
        // Names compare without regard to case first, and ties fall back to bytes. So "A" comes
        // before "a", and both come before "b" and "C"; "Tempoly.ini" is not a task.
        QTest::newRow("by name without regard to case, then by bytes")
            << QByteArrayList { "b.lst", "a.lst", "C.lst", "A.lst", "Tempoly.ini" }
            << ListOutcome::Found << QByteArrayList { "A", "a", "b", "C" };
        // An entry named like a task is listed even when it is a folder: "old.lst/" gives "old",
        // sorted after "new".
        QTest::newRow("a folder named like a task") << QByteArrayList { "old.lst/",
            "new.lst" } << ListOutcome::Found << QByteArrayList { "new", "old" };
        // "日常" in code page 936: listed as its bytes, in the place of the name it shows.
        QTest::newRow("a name in a legacy code page")
            << QByteArrayList { "z.lst", "\xc8\xd5\xb3\xa3.lst", "a.lst" } << ListOutcome::Found
            << QByteArrayList { "a", "z", "\xc8\xd5\xb3\xa3" };
    }

    void listing()
    {
        QFETCH(QByteArrayList, entries);
        QFETCH(ListOutcome, outcome);
        QFETCH(QByteArrayList, names);
        make(entries);
        // Lists once with the trailing '/' and once without it, so joining the folder and an entry
        // must work either way.
        const TaskList list = TaskFolder(m_path).listTasks();
        QCOMPARE(list.outcome, outcome);
        QCOMPARE(list.names, names);
        // The same folder named without its trailing '/'.
        QCOMPARE(TaskFolder(m_path.chopped(1)).listTasks().names, names);
    }

    // Failed is kept apart from NoFileFound: a folder that cannot be read fails, while an existing
    // folder with no tasks finds nothing.
    void listingAFolderThatIsNotThere()
    {
        const TaskList list = TaskFolder(m_path + "gone/").listTasks();
        QCOMPARE(list.outcome, ListOutcome::Failed);
        QVERIFY(list.names.isEmpty());
    }

    // With or without the trailing '/', the result has exactly one separator before "daily.lst".
    void taskFilePath()
    {
        QCOMPARE(TaskFolder(m_path).taskFilePath("daily"), m_path + "daily.lst");
        QCOMPARE(TaskFolder(m_path.chopped(1)).taskFilePath("daily"), m_path + "daily.lst");
    }

    // chosen is the path a user picked. Only its file name counts, so a pick in another folder
    // still creates the task in this one. file is the entry expected afterwards, and name is the
    // returned task name, which is the file name without ".lst". Raw bytes pass through unchanged.
    void createTask_data()
    {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("in the folder")
            << QByteArray("new.lst") << QByteArray("new.lst") << QByteArray("new");
        QTest::newRow("chosen in another folder")
            << QByteArray("/elsewhere/other.lst") << QByteArray("other.lst") << QByteArray("other");
        QTest::newRow("legacy bytes")
            << QByteArray("/x/\xc8\xd5\xb3\xa3.lst") << QByteArray("\xc8\xd5\xb3\xa3.lst")
            << QByteArray("\xc8\xd5\xb3\xa3");
    }

    void createTask()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, name);
        const TaskFolder folder(m_path);
        // A relative chosen name is put in the test folder and an absolute one is used as it
        // stands. The absolute rows name folders that this test never makes.
        const QByteArray path = chosen.startsWith('/') ? chosen : m_path + chosen;
        // The new task file must be the folder's only entry, and it must be empty.
        QCOMPARE(folder.createTask(path), std::optional(name));
        QCOMPARE(*FileSystem::listFolder(m_path), QByteArrayList { file });
        QCOMPARE(bytesOf(m_path + file), QByteArray());

        // A second time the task exists: nothing is created and the file keeps its text.
        QCOMPARE(writeFileAtomically(m_path + file, "1\r\nkept\r\n"), 0);
        QCOMPARE(folder.createTask(path), std::nullopt);
        QCOMPARE(bytesOf(m_path + file), QByteArray("1\r\nkept\r\n"));
    }

    // When the task folder itself is missing, the text compared is "Invalid filename", even though
    // the chosen path's folder plays no part.
    void createTaskInAFolderThatIsNotThere()
    {
        QCOMPARE(errorText([&] { TaskFolder(m_path + "gone/").createTask("/x/new.lst"); }),
            QStringLiteral("Invalid filename"));
    }

    // A user's task folder below folders that are not there yet: made with the user's default
    // permissions, then listed as an empty folder.
    void makeFolder()
    {
        // 0750 is 0777 with the 027 mask bits cleared. The old mask goes back before any check, so
        // a failure cannot leave the mask changed for later tests.
        const mode_t before = ::umask(027);
        const TaskFolder folder(m_path + "data/tempoly");
        folder.makeFolder();
        folder.makeFolder(); // there already
        ::umask(before);
        // Both the parent and the task folder must have the mode. Masking with 07777 drops the
        // file-type bits of st_mode, so only the permission, setuid, setgid and sticky bits are
        // compared.
        for (const QByteArray sub : { "data", "data/tempoly" }) {
            struct stat st;
            QCOMPARE(::stat((m_path + sub).constData(), &st), 0);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(st.st_mode & 07777, mode_t(0750));
        }
        // A folder that was just made is empty, so it lists as NoFileFound. createTask then places
        // the file in it, although the chosen path names another folder.
        QCOMPARE(folder.listTasks().outcome, ListOutcome::NoFileFound);
        QCOMPARE(folder.createTask("/elsewhere/first.lst"), QByteArray("first"));
        QVERIFY(FileSystem::isRegularFile(m_path + "data/tempoly/first.lst"));
    }

    // Where a build keeps the tasks and the settings, by the environment's bytes: a base folder
    // that is unset, empty or relative is the default below the home folder.
    void chooseTaskFolder_data()
    {
        // BesideProgram ignores both XDG variables. UserFolders adds a subfolder to each base, and
        // each variable falls back to HOME's .local/share or .config on its own. Extra trailing
        // slashes collapse, for example "/srv/data//" gives "/srv/data/tempoly/". Non-ASCII bytes
        // are kept as they are.
        QTest::addColumn<FolderLayout>("layout");
        QTest::addColumn<QByteArray>("dataHome"); // "<unset>" unsets it
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QByteArray>("tasks"); // "<program>": the executable's folder
        QTest::addColumn<QByteArray>("settings");
        const auto beside = FolderLayout::BesideProgram;
        const auto user = FolderLayout::UserFolders;
        const QByteArray unset = "<unset>";
        const QByteArray program = "<program>";
        QTest::newRow("default build") << beside << unset << unset << program << program;
        QTest::newRow("default build, XDG folders set")
            << beside << QByteArray("/d") << QByteArray("/c") << program << program;
        QTest::newRow("packaged, XDG folders unset")
            << user << unset << unset << QByteArray("/home/me/.local/share/tempoly/")
            << QByteArray("/home/me/.config/tempoly/");
        QTest::newRow("packaged, XDG folders set")
            << user << QByteArray("/srv/data") << QByteArray("/srv/conf")
            << QByteArray("/srv/data/tempoly/") << QByteArray("/srv/conf/tempoly/");
        QTest::newRow("packaged, only XDG_CONFIG_HOME set")
            << user << unset << QByteArray("/srv/conf")
            << QByteArray("/home/me/.local/share/tempoly/") << QByteArray("/srv/conf/tempoly/");
        QTest::newRow("packaged, trailing slashes")
            << user << QByteArray("/srv/data//") << QByteArray("/srv/conf/")
            << QByteArray("/srv/data/tempoly/") << QByteArray("/srv/conf/tempoly/");
        QTest::newRow("packaged, relative values count as unset")
            << user << QByteArray("data") << QByteArray("./conf")
            << QByteArray("/home/me/.local/share/tempoly/")
            << QByteArray("/home/me/.config/tempoly/");
        QTest::newRow("packaged, empty values count as unset")
            << user << QByteArray("") << QByteArray("")
            << QByteArray("/home/me/.local/share/tempoly/")
            << QByteArray("/home/me/.config/tempoly/");
        QTest::newRow("packaged, a name in GB18030")
            << user << QByteArray("/srv/\xb2\xe2\xca\xd4") << unset
            << QByteArray("/srv/\xb2\xe2\xca\xd4/tempoly/")
            << QByteArray("/home/me/.config/tempoly/");
    }
    // HOME is fixed to "/home/me" so the fallback rows have a known result. The variables are
    // restored right after chooseTaskFolder, before any QCOMPARE can return early.
    void chooseTaskFolder()
    {
        QFETCH(FolderLayout, layout);
        QFETCH(QByteArray, dataHome);
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, tasks);
        QFETCH(QByteArray, settings);
        // The marker "<unset>" removes the variable. This is not the same as the empty row, which
        // sets it to an empty value.
        const auto set = [](const char *name, const QByteArray &value) {
            if (value == "<unset>")
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        const QByteArray before[]
            = { qgetenv("HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_HOME") };
        qputenv("HOME", "/home/me");
        set("XDG_DATA_HOME", dataHome);
        set("XDG_CONFIG_HOME", configHome);
        const TaskFolder folder = ::chooseTaskFolder(layout);
        qputenv("HOME", before[0]);
        qputenv("XDG_DATA_HOME", before[1]);
        qputenv("XDG_CONFIG_HOME", before[2]);

        const QByteArray programFolder = FileSystem::programFolder();
        // "<program>" is replaced by whatever programFolder reports on this run, so the rows do
        // not depend on where the executable lies.
        QCOMPARE(folder.path(), tasks == "<program>" ? programFolder : tasks);
        QCOMPARE(folder.settingsPath(), settings == "<program>" ? programFolder : settings);
    }

    // One folder has one name, however the environment spells it, before the folder is made and
    // after: the editor's guard and the copies' names are keyed by it. The rows' paths lie below
    // a folder that holds "home/", "homelink" -> "home", "data/", "datalink" -> "data", "other/"
    // with "other/tempoly" -> "../elsewhere" and "elsewhere/"; "@" stands for that folder,
    // canonical, and "/@" for it behind one more '/'.
    void spellingsOfOneFolderAreOne_data()
    {
        // Every spelling of a row must come out in one canonical form. Doubled slashes, "." and
        // "..", a HOME ending in '/', and links to home or data all resolve to it. In the last row
        // the task folder "other/tempoly" is itself a link, so the expected path is its target
        // "@/elsewhere/", with no subfolder added.
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("dataHome"); // "<unset>" unsets it
        QTest::addColumn<QByteArray>("tasks");
        const QByteArray unset = "<unset>";
        const QByteArray inHome = "@/home/.local/share/tempoly/";
        QTest::newRow("as it is") << QByteArray("@/home") << QByteArray("@/data")
                                  << QByteArray("@/data/tempoly/");
        QTest::newRow("doubled slashes")
            << QByteArray("@/home") << QByteArray("/@//data//") << QByteArray("@/data/tempoly/");
        QTest::newRow("dot and dot-dot") << QByteArray("@/home") << QByteArray("@/./home/../data")
                                         << QByteArray("@/data/tempoly/");
        QTest::newRow("$HOME/.local/share with HOME ending in '/'")
            << QByteArray("@/home/") << QByteArray("@/home//.local/share") << inHome;
        QTest::newRow("unset, HOME ending in '/'") << QByteArray("@/home/") << unset << inHome;
        QTest::newRow("unset, HOME a link") << QByteArray("@/homelink") << unset << inHome;
        QTest::newRow("a link to the data folder")
            << QByteArray("@/home") << QByteArray("@/datalink") << QByteArray("@/data/tempoly/");
        QTest::newRow("the task folder a link")
            << QByteArray("@/home") << QByteArray("@/other") << QByteArray("@/elsewhere/");
    }
    void spellingsOfOneFolderAreOne()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, dataHome);
        QFETCH(QByteArray, tasks);
        // base is canonical so that the expected paths use the same resolved spelling the code
        // under test produces.
        const QByteArray base = QFile::encodeName(QDir(m_dir->path()).canonicalPath());
        // "/@" becomes '/' plus base, which gives two leading slashes because base starts with
        // '/'. For example, "/@//data//" becomes "//<base>//data//". "@" becomes base, and any
        // other value is left unchanged.
        const auto at = [&](const QByteArray &p) {
            return p.startsWith("/@") ? "/" + base + p.mid(2)
                : p.startsWith('@')   ? base + p.mid(1)
                                      : p;
        };
        make({ "home/", "data/", "other/", "elsewhere/" });
        // Relative link targets resolve from the link's own folder: "homelink" leads to base/home,
        // and "other/tempoly" leads through ".." to base/elsewhere.
        QCOMPARE(::symlink("home", (base + "/homelink").constData()), 0);
        QCOMPARE(::symlink("data", (base + "/datalink").constData()), 0);
        QCOMPARE(::symlink("../elsewhere", (base + "/other/tempoly").constData()), 0);
        const QByteArray before[]
            = { qgetenv("HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_HOME") };
        qputenv("HOME", at(home));
        if (dataHome == "<unset>")
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", at(dataHome));
        // The settings base is also spelled with a doubled slash and a ".". Every row expects it
        // as "@/home/conf/tempoly/", even though "home/conf" is never made.
        qputenv("XDG_CONFIG_HOME", at("/@//home/./conf/"));
        // missing is chosen before the task folder exists, made after making it, and again chosen
        // afresh afterwards. All three must agree, so the name is the same whether or not the
        // folder is on disk yet.
        const TaskFolder missing = ::chooseTaskFolder(FolderLayout::UserFolders);
        const TaskFolder made = missing.made();
        const TaskFolder again = ::chooseTaskFolder(FolderLayout::UserFolders);
        qputenv("HOME", before[0]);
        qputenv("XDG_DATA_HOME", before[1]);
        qputenv("XDG_CONFIG_HOME", before[2]);

        QCOMPARE(missing.path(), at(tasks));
        QCOMPARE(made.path(), at(tasks));
        QCOMPARE(again.path(), at(tasks));
        // made() must have created the task folder on disk, which is the link target "elsewhere"
        // in the last row.
        QVERIFY(QFileInfo(QFile::decodeName(at(tasks))).isDir());
        QCOMPARE(made.settingsPath(), at("@/home/conf/tempoly/"));
        QCOMPARE(made.taskFilePath("a"), at(tasks) + "a.lst");
    }

    // deleteTask takes a task name and removes only the matching file. After deleting "a", the
    // folder "old.lst" still lists as a task.
    void deleteTask()
    {
        make({ "a.lst", "b.lst", "old.lst/" });
        const TaskFolder folder(m_path);
        folder.deleteTask("a");
        QCOMPARE(folder.listTasks().names, (QByteArrayList { "b", "old" }));
        // One that is gone already is deleted; a folder is not deleted as a file.
        QCOMPARE(errorText([&] { folder.deleteTask("a"); }), QString());
        QCOMPARE(
            errorText([&] { folder.deleteTask("old"); }), QStringLiteral("File access denied"));
        QCOMPARE(folder.listTasks().names, (QByteArrayList { "b", "old" }));
    }
};

// QTEST_GUILESS_MAIN builds a main with a QCoreApplication and runs each private slot as a test.
// The moc include is needed because this .cpp file defines a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestTaskFolder)
#include "tst_taskfolder.moc"
