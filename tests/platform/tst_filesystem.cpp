// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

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

    // Every spelling of one folder answers the same name: links, doubled and trailing slashes,
    // "." and "..", in the part that is there and in the part that is not there yet. The table
    // names paths below a folder that holds "real/sub", "link" -> "real", "up" -> "real/sub",
    // "file" and the name "\xb2\xe2" (GB18030, not UTF-8); "@" stands for that folder,
    // canonical.
    void canonicalPath_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("canonical already") << QByteArray("@/real") << QByteArray("@/real");
        QTest::newRow("trailing slashes") << QByteArray("@/real//") << QByteArray("@/real");
        QTest::newRow("doubled slashes")
            << QByteArray("/@//real///sub") << QByteArray("@/real/sub");
        QTest::newRow("dot parts") << QByteArray("@/./real/.") << QByteArray("@/real");
        QTest::newRow("a link") << QByteArray("@/link/sub/") << QByteArray("@/real/sub");
        QTest::newRow("dot-dot behind a link leaves its target")
            << QByteArray("@/up/..") << QByteArray("@/real");
        QTest::newRow("missing, below a link")
            << QByteArray("@/link//new/tempoly/") << QByteArray("@/real/new/tempoly");
        QTest::newRow("missing, dot-dot in the missing part")
            << QByteArray("@/link/new/../other/./x") << QByteArray("@/real/other/x");
        QTest::newRow("a name that is not UTF-8, missing")
            << QByteArray("@//\xb2\xe2/tempoly") << QByteArray("@/\xb2\xe2/tempoly");
        QTest::newRow("a name that is not UTF-8, there")
            << QByteArray("@/link/../\xb2\xe2/") << QByteArray("@/\xb2\xe2");
        QTest::newRow("below a file") << QByteArray("@/file/x") << QByteArray("@/file/x");
        QTest::newRow("the root") << QByteArray("//") << QByteArray("/");
        QTest::newRow("above the root") << QByteArray("/../..//") << QByteArray("/");
        QTest::newRow("relative, as it is") << QByteArray("a//b/") << QByteArray("a//b/");
    }
    void canonicalPath()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray base = QFile::encodeName(QDir(dir.path()).canonicalPath());
        QCOMPARE(FileSystem::makeFolders(base + "/real/sub"), 0);
        QCOMPARE(FileSystem::makeFolders(base + "/\xb2\xe2"), 0);
        QCOMPARE(FileSystem::createNewFile(base + "/file"), 0);
        QCOMPARE(::symlink("real", (base + "/link").constData()), 0);
        QCOMPARE(::symlink((base + "/real/sub").constData(), (base + "/up").constData()), 0);
        const auto at = [&](QByteArray p) {
            return p.startsWith("/@") ? "/" + base + p.mid(2)
                : p.startsWith('@')   ? base + p.mid(1)
                                      : p;
        };
        QCOMPARE(FileSystem::canonicalPath(at(path)), at(expected));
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
