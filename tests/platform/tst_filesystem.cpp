#include "platform/filesystem.h"
#include "platform/xdg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

// Where the program keeps its tasks: beside its executable, whatever the current folder.
class TestFileSystem : public QObject
{
    Q_OBJECT

private slots:
    void programFolderIsTheExecutables()
    {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        const QByteArray folder = FileSystem::programFolder();
        const QByteArray path = FileSystem::programPath();
        QVERIFY(QDir::setCurrent(before));

        const QFileInfo self(QCoreApplication::applicationFilePath());
        QCOMPARE(folder, QFile::encodeName(self.canonicalPath()) + '/');
        QCOMPARE(path, folder + QFile::encodeName(self.fileName()));
        QVERIFY(QDir(elsewhere.path()).canonicalPath() != self.canonicalPath());
    }

    // Folders made by name, missing ones above included; something else in the way is an error.
    void makeFolders_data()
    {
        QTest::addColumn<QByteArray>("path"); // below a folder that holds the file "file"
        QTest::addColumn<int>("result");
        QTest::newRow("missing, below missing ones") << QByteArray("a/b/c") << 0;
        QTest::newRow("trailing slash") << QByteArray("a/b/") << 0;
        QTest::newRow("there already") << QByteArray("") << 0;
        QTest::newRow("a file at its place") << QByteArray("file") << ENOTDIR;
        QTest::newRow("below a file") << QByteArray("file/a") << ENOTDIR;
    }
    void makeFolders()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, result);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        QCOMPARE(FileSystem::createNewFile(base + "file"), 0);
        QCOMPARE(FileSystem::makeFolders(base + path), result);
        if (result == 0)
            QVERIFY(QFileInfo(QFile::decodeName(base + path)).isDir());
    }

    // Without HOME the user's folders are still the user's: never /.local or /.config.
    void homeFolderWithoutHome_data()
    {
        QTest::addColumn<QByteArray>("home"); // "<unset>" unsets it
        QTest::addColumn<QByteArray>("expected"); // "<passwd>": the password database's entry
        QTest::newRow("set") << QByteArray("/srv/me") << QByteArray("/srv/me");
        QTest::newRow("trailing slashes") << QByteArray("/srv/me//") << QByteArray("/srv/me");
        QTest::newRow("empty") << QByteArray("") << QByteArray("<passwd>");
        QTest::newRow("unset") << QByteArray("<unset>") << QByteArray("<passwd>");
    }
    void homeFolderWithoutHome()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, expected);
        const QByteArray before = qgetenv("HOME");
        const QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
        if (home == "<unset>")
            qunsetenv("HOME");
        else
            qputenv("HOME", home);
        qunsetenv("XDG_DATA_HOME");
        const QByteArray folder = Xdg::homeFolder();
        const QString data = Xdg::dataHome();
        qputenv("HOME", before);
        qputenv("XDG_DATA_HOME", dataBefore);

        if (expected == "<passwd>") {
            const passwd *entry = ::getpwuid(::geteuid());
            QVERIFY(entry);
            expected = entry->pw_dir;
        }
        QCOMPARE(folder, expected);
        QCOMPARE(data, QFile::decodeName(expected) + QStringLiteral("/.local/share"));
    }
};

QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
