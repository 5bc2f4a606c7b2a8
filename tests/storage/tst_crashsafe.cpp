// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/inifile.h"
#include "platform/xdg.h"
#include "storage/filetype.h"
#include "storage/settings.h"
#include "storage/taskfile.h"
#include "support/processes.h"
#include "support/testfolders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView mimeType = "application/x-tempoly-task";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The task text of generation g: sizes from a few bytes to a quarter of a megabyte, so that a
// kill lands inside a write often.
QByteArray taskText(int g)
{
    return QByteArray::number(g) + "\r\n" + QByteArray((g % 6) * 50000 + 3, char('a' + g % 26))
        + "\r\nend " + QByteArray::number(g);
}

Settings settingsOf(int g)
{
    Settings s;
    s.minimizeOnRun = g & 1;
    s.exitAfterRun = g & 2;
    s.autoRunLastTask = g & 4;
    s.showRunWindow = g & 8;
    s.autoRunDelay = g % 1000;
    return s;
}

QByteArray lastOf(int g)
{
    return "task" + QByteArray::number(g);
}

// The settings file with the first `written` of its six keys holding generation g's values and
// the others g - 1's. Lines the program does not write stay around them.
QByteArray settingsFile(int g, int written)
{
    const auto value = [&](int index, auto pick) { return pick(index < written ? g : g - 1); };
    const auto flag = [](bool b) { return QByteArray(b ? "1" : "0"); };
    return "; kept as it is\r\n[Set]\r\nMin="
        + value(0, [&](int h) { return flag(settingsOf(h).minimizeOnRun); })
        + "\r\nClose=" + value(1, [&](int h) { return flag(settingsOf(h).exitAfterRun); })
        + "\r\nOnTime=" + value(2, [&](int h) { return flag(settingsOf(h).autoRunLastTask); })
        + "\r\nDisp=" + value(3, [&](int h) { return flag(settingsOf(h).showRunWindow); })
        + "\r\nTime="
        + value(4, [&](int h) { return QByteArray::number(settingsOf(h).autoRunDelay); })
        + "\r\nLast=" + value(5, [&](int h) { return lastOf(h); }) + "\r\n[Other]\r\nTime=7\r\n";
}

const QByteArray mimeSeed = "[Added Associations]\ntext/plain=kept.desktop;\n\n"
                            "[Default Applications]\ntext/plain=kept.desktop\n";

QByteArray mimeFile(int g)
{
    return Xdg::withDefaultApplication(
        mimeSeed, mimeType, "tempoly-" + QByteArray::number(g) + ".desktop");
}

// What one of the three saves says when it fails: the error's text, "Failed" for a refused
// association file, or "ok".
using Save = std::function<void()>;
QByteArray outcome(const Save &save)
{
    try {
        save();
    } catch (const Error &error) {
        return error.text().toUtf8();
    }
    return "ok";
}

QStringList strayFiles(const QString &folder, const QStringList &expected)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : expected)
        names.removeAll(name);
    return names;
}

} // namespace

class TestCrashSafe : public QObject
{
    Q_OBJECT

    QString m_task;
    QString m_settings;
    QString m_mime;

    void seed()
    {
        cleanFolder();
        saveTaskText(QFile::encodeName(m_task), taskText(0));
        writeAll(m_settings, settingsFile(0, 6));
        writeAll(m_mime, mimeFile(0));
    }

    void cleanFolder()
    {
        for (const QString &folder :
            { QFile::decodeName(testTaskFolder().path()), Xdg::configHome() + QLatin1Char('/') }) {
            QDir dir(folder);
            for (const QString &name :
                dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
                if (name.endsWith(QLatin1String(".lst")) || name.contains(QLatin1String(".lst."))
                    || name.contains(QLatin1String("Tempoly.ini"))
                    || name.contains(QLatin1String("mimeapps.list")))
                    dir.remove(name);
            }
        }
    }

private slots:
    void initTestCase()
    {
        m_task = QFile::decodeName(testTaskFolder().taskFilePath("crash"));
        m_settings = settingsFilePath(testTaskFolder());
        QVERIFY(QDir().mkpath(Xdg::configHome()));
        m_mime = Xdg::configHome() + QStringLiteral("/mimeapps.list");
    }

    // A child saves the task, the settings and the MIME default list over and over, a new
    // generation each round, and is killed at a random moment, many times. Every file is then
    // the last finished generation or the one under way, whole.
    void killedSavesLeaveOldOrNew()
    {
        // The kill moments come from one seed, printed, so that a run that failed can be made
        // again with the same moments: TEMPOLY_CRASHSAFE_SEED=N.
        const QByteArray given = qgetenv("TEMPOLY_CRASHSAFE_SEED");
        bool seedValid = true;
        const quint32 momentSeed
            = given.isEmpty() ? QRandomGenerator::system()->generate() : given.toUInt(&seedValid);
        QVERIFY2(seedValid, "TEMPOLY_CRASHSAFE_SEED is not a number");
        qInfo("kill moments from seed %u (TEMPOLY_CRASHSAFE_SEED=%u gives them again)", momentSeed,
            momentSeed);
        QRandomGenerator moments(momentSeed);
        seed();
        int done = 0; // the last generation that the child finished all three saves of
        int killsDuringWrites = 0;
        for (int round = 0; round < 150; ++round) {
            int fds[2];
            QCOMPARE(::pipe(fds), 0);
            const int first = done + 1;
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                try {
                    for (int g = first;; ++g) {
                        saveTaskText(QFile::encodeName(m_task), taskText(g));
                        writeSettings(testTaskFolder(), settingsOf(g), lastOf(g));
                        if (Xdg::setDefaultApplication(
                                m_mime, mimeType, "tempoly-" + QByteArray::number(g) + ".desktop")
                            == Xdg::FileUpdate::Failed)
                            throw Error("the MIME default list was not written");
                        if (::write(fds[1], &g, sizeof g) != sizeof g)
                            ::_exit(4);
                    }
                } catch (const Error &error) {
                    qWarning("the saving child failed: %s", error.what());
                    ::_exit(3);
                }
            }
            ::close(fds[1]);
            // A child killed after its last save but before telling us leaves that generation in
            // the files already: the next one starts on it and may find a file unchanged.
            // Once the child has finished a round, let it go on for a random while under a
            // few milliseconds and kill it wherever it is.
            int g = 0;
            QCOMPARE(::read(fds[0], &g, sizeof g), ssize_t(sizeof g));
            done = g;
            const timespec pause { 0, long(moments.bounded(3000)) * 1000 };
            ::nanosleep(&pause, nullptr);
            QCOMPARE(::kill(pid, SIGKILL), 0);
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            while (::read(fds[0], &g, sizeof g) == sizeof g)
                done = g;
            ::close(fds[0]);

            const int next = done + 1;
            const QByteArray task = readAll(m_task);
            QVERIFY2(task == taskText(done) + "\r\n" || task == taskText(next) + "\r\n",
                qPrintable(QStringLiteral("seed %5, round %1: task file of %2 bytes, not "
                                          "generation %3 or %4")
                               .arg(round)
                               .arg(task.size())
                               .arg(done)
                               .arg(next)
                               .arg(momentSeed)));
            const QByteArray settings = readAll(m_settings);
            // All six keys change in one replace of the file: never some of them.
            QVERIFY2(settings == settingsFile(next, 0) || settings == settingsFile(next, 6),
                settings.constData());
            const QByteArray mime = readAll(m_mime);
            QVERIFY2(mime == mimeFile(done) || mime == mimeFile(next), mime.constData());
            if (task != taskText(done) + "\r\n" || settings != settingsFile(next, 0)
                || mime != mimeFile(done))
                ++killsDuringWrites;
        }
        // The kills did land inside the saves, not only between rounds.
        QVERIFY2(killsDuringWrites > 0, "no kill caught a save under way");
        // A save is written without a name until it is whole: a kill leaves no half-written
        // file behind, but for one caught between naming the file and renaming it into place.
        QStringList leftovers = strayFiles(testTaskFolder().path(),
            { QStringLiteral("crash.lst"), QStringLiteral("Tempoly.ini") });
        leftovers += strayFiles(Xdg::configHome(), { QStringLiteral("mimeapps.list") });
        QVERIFY2(leftovers.size() <= 20, qPrintable(leftovers.join(QLatin1Char(' '))));
        qInfo("%d of 150 kills caught a save under way; %lld temporary files left behind",
            killsDuringWrites, qsizetype(leftovers.size()));
    }

    void writeCutShortKeepsOldFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<int>("save");
        QTest::newRow("task file") << QStringLiteral("task") << QByteArray("I/O error 27") << 0;
        QTest::newRow("settings") << QStringLiteral("settings")
                                  << ("Unable to write to " + settingsFilePath(testTaskFolder()))
                                  << 1;
        QTest::newRow("MIME default list")
            << QStringLiteral("mime") << QByteArray("Failed to set data for ''") << 2;
    }

    // A file-size limit stops the write part-way (EFBIG, SIGXFSZ ignored): the error says so
    // and the old file is left whole, with no half-written file beside it.
    void writeCutShortKeepsOldFile()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, error);
        QFETCH(int, save);
        seed();
        const QStringList expected = { QStringLiteral("crash.lst"), QStringLiteral("Tempoly.ini"),
            QStringLiteral("mimeapps.list") };
        const QByteArray big(300000, 'x');
        const std::function<void()> saves[] = {
            [&] { saveTaskText(QFile::encodeName(m_task), big); },
            [&] {
                Settings s;
                s.autoRunDelay = 1;
                writeSettings(testTaskFolder(), s, big);
            },
            [&] {
                if (Xdg::setDefaultApplication(m_mime, mimeType, big) == Xdg::FileUpdate::Failed)
                    throw Error("Failed to set data for ''");
            },
        };
        const QByteArray said = inChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 100000, 100000 };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return QByteArray("<setrlimit failed>");
            return outcome(saves[save]);
        });
        QCOMPARE(said, error);
        QCOMPARE(readAll(m_task), taskText(0) + "\r\n");
        // The settings are written in one replace: none of the new values got in.
        QCOMPARE(readAll(m_settings), settingsFile(0, 6));
        QCOMPARE(readAll(m_mime), mimeFile(0));
        QCOMPARE(strayFiles(testTaskFolder().path(), expected), QStringList());
        QCOMPARE(strayFiles(Xdg::configHome(), expected), QStringList());
    }

    void readOnlyFileIsRefused_data()
    {
        QTest::addColumn<int>("save");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("task file") << 0 << QByteArray("File access denied");
        QTest::newRow("settings") << 1
                                  << ("Unable to write to " + settingsFilePath(testTaskFolder()));
        QTest::newRow("MIME default list") << 2 << QByteArray("Failed to set data for ''");
    }

    // Read-only by its mode bits: refused even for root, and nothing changes.
    void readOnlyFileIsRefused()
    {
        QFETCH(int, save);
        QFETCH(QByteArray, error);
        seed();
        const QString files[] = { m_task, m_settings, m_mime };
        const QString &file = files[save];
        const QByteArray before = readAll(file);
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
        const std::function<void()> saves[] = {
            [&] { saveTaskText(QFile::encodeName(m_task), "1\r\nnew"); },
            [&] { writeSettings(testTaskFolder(), settingsOf(1), lastOf(1)); },
            [&] {
                if (Xdg::setDefaultApplication(m_mime, mimeType, "new.desktop")
                    == Xdg::FileUpdate::Failed)
                    throw Error("Failed to set data for ''");
            },
        };
        const QByteArray said = outcome(saves[save]);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(said, error);
        QCOMPARE(readAll(file), before);
        QCOMPARE(strayFiles(testTaskFolder().path(),
                     { QStringLiteral("crash.lst"), QStringLiteral("Tempoly.ini") }),
            QStringList());
    }

    // A folder without write permission: a new task file and a settings file cannot be created
    // in it, and nothing appears. Root may write anywhere, so then the child gives up its rights
    // first and runs as nobody.
    void readOnlyFolderIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path();
        writeAll(folder + QStringLiteral("/old.lst"), "5\r\nold\r\n");
        QVERIFY(QFile::setPermissions(folder,
            QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                | QFile::ReadGroup | QFile::ExeGroup));
        const QByteArray said = inChild([&] {
            if (::geteuid() == 0
                && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                return QByteArray("<cannot drop rights>");
            if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
                return QByteArray("<folder is writable>");
            const QByteArray task = outcome([&] {
                saveTaskText(QFile::encodeName(folder + QStringLiteral("/new.lst")), "1\r\nnew");
            });
            const bool settings = writeIniValue(
                QFile::encodeName(folder + QStringLiteral("/Tempoly.ini")), "Set", "Min", "1");
            return task + '|' + (settings ? "written" : "refused");
        });
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (said == "<cannot drop rights>")
            QSKIP("running as root without the right to become nobody");
        QCOMPARE(said, QByteArray("File access denied|refused"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("old.lst") });
        QCOMPARE(readAll(folder + QStringLiteral("/old.lst")), QByteArray("5\r\nold\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestCrashSafe)
#include "tst_crashsafe.moc"
