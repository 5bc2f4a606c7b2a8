#include "platform/atomicfile.h"
#include "platform/filesystem.h"
#include "storage/taskfolder.h"
#include "support/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ListOutcome)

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
        for (const QByteArray &entry : entries) {
            if (entry.endsWith('/'))
                QVERIFY(QDir().mkpath(QFile::decodeName(m_path + entry)));
            else
                QCOMPARE(FileSystem::createNewFile(m_path + entry), 0);
        }
    }

    static QByteArray bytesOf(const QByteArray &path)
    {
        QByteArray data;
        return readWholeFile(path, data) == 0 ? data : QByteArray("<missing>");
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = QFile::encodeName(m_dir->path()) + '/';
    }
    void cleanup() { emptyFolder(m_path); }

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
        QTest::newRow("by name without regard to case, then by bytes")
            << QByteArrayList { "b.lst", "a.lst", "C.lst", "A.lst", "Tempoly.ini" }
            << ListOutcome::Found << QByteArrayList { "A", "a", "b", "C" };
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
        const TaskList list = TaskFolder(m_path).ListTasks();
        QCOMPARE(list.outcome, outcome);
        QCOMPARE(list.names, names);
        // The same folder named without its trailing '/'.
        QCOMPARE(TaskFolder(m_path.chopped(1)).ListTasks().names, names);
    }

    void listingAFolderThatIsNotThere()
    {
        const TaskList list = TaskFolder(m_path + "gone/").ListTasks();
        QCOMPARE(list.outcome, ListOutcome::Failed);
        QVERIFY(list.names.isEmpty());
    }

    void taskFilePath()
    {
        QCOMPARE(TaskFolder(m_path).TaskFilePath("daily"), m_path + "daily.lst");
        QCOMPARE(TaskFolder(m_path.chopped(1)).TaskFilePath("daily"), m_path + "daily.lst");
    }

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
        const QByteArray path = chosen.startsWith('/') ? chosen : m_path + chosen;
        QCOMPARE(folder.CreateTask(path), std::optional(name));
        QCOMPARE(*FileSystem::listFolder(m_path), QByteArrayList { file });
        QCOMPARE(bytesOf(m_path + file), QByteArray());

        // A second time the task exists: nothing is created and the file keeps its text.
        QCOMPARE(writeFileAtomically(m_path + file, "1\r\nkept\r\n"), 0);
        QCOMPARE(folder.CreateTask(path), std::nullopt);
        QCOMPARE(bytesOf(m_path + file), QByteArray("1\r\nkept\r\n"));
    }

    void createTaskInAFolderThatIsNotThere()
    {
        QCOMPARE(errorText([&] { TaskFolder(m_path + "gone/").CreateTask("/x/new.lst"); }),
            QStringLiteral("Invalid filename"));
    }

    void deleteTask()
    {
        make({ "a.lst", "b.lst", "old.lst/" });
        const TaskFolder folder(m_path);
        folder.DeleteTask("a");
        QCOMPARE(folder.ListTasks().names, (QByteArrayList { "b", "old" }));
        // One that is gone already is deleted; a folder is not deleted as a file.
        QCOMPARE(errorText([&] { folder.DeleteTask("a"); }), QString());
        QCOMPARE(
            errorText([&] { folder.DeleteTask("old"); }), QStringLiteral("File access denied"));
        QCOMPARE(folder.ListTasks().names, (QByteArrayList { "b", "old" }));
    }
};

QTEST_GUILESS_MAIN(TestTaskFolder)
#include "tst_taskfolder.moc"
