#include "platform/filesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
