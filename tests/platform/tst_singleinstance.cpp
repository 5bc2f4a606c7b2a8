// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/singleinstance.h"
#include "support/files.h"
#include "support/need.h"
#include "support/processes.h"
#include "support/users.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <chrono>
#include <latch>
#include <memory>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

// One instance per key and user, whichever way the others start and end. Instances in other
// threads stand for other processes: the lock and the socket do not care.
using namespace std::chrono_literals;

class TestSingleInstance : public QObject
{
    Q_OBJECT

    int m_round = 0;

    // A key of its own for each case, so that no case finds another's instance.
    QByteArray freshKey() { return scratchFolder() + "tasks " + QByteArray::number(++m_round); }

    // A folder of this user's alone, made for one case.
    QByteArray freshPrivateFolder()
    {
        const QByteArray folder = scratchFolder() + "runtime " + QByteArray::number(++m_round);
        if (::mkdir(folder.constData(), 0700) != 0)
            qFatal("cannot make %s", folder.constData());
        return folder;
    }

    // Whether a start with key in a thread of its own becomes the instance.
    static bool claimElsewhere(const QByteArray &key)
    {
        bool claimed = false;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            SingleInstance other(key);
            claimed = other.claim();
        }));
        thread->start();
        thread->wait();
        return claimed;
    }

    static QByteArray folderOf(const SingleInstance &instance)
    {
        const QByteArray socket = QFile::encodeName(instance.serverName());
        return socket.left(socket.lastIndexOf('/'));
    }

    static QByteArray userName() { return QByteArray(::getpwuid(::geteuid())->pw_name); }

    static mode_t entryType(const QByteArray &path)
    {
        struct stat status
        { };
        return ::lstat(path.constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
    }

    // A process that holds the lock until it is killed, as a start that hangs while it holds it.
    class LockHolder
    {
    public:
        explicit LockHolder(const QByteArray &lockPath)
        {
            int fds[2];
            if (::pipe(fds) != 0)
                qFatal("pipe");
            m_pid = ::fork();
            if (m_pid == 0) {
                ::close(fds[0]);
                QLockFile lock(QFile::decodeName(lockPath));
                const char answer = lock.tryLock(0) ? 'y' : 'n';
                [[maybe_unused]] const ssize_t n = ::write(fds[1], &answer, 1);
                for (;;)
                    ::pause();
            }
            ::close(fds[1]);
            char answer = 0;
            m_locked = ::read(fds[0], &answer, 1) == 1 && answer == 'y';
            ::close(fds[0]);
        }
        ~LockHolder()
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        bool locked() const { return m_locked; }

    private:
        pid_t m_pid;
        bool m_locked = false;
    };

    // The program's editor start while a process that does not answer holds its lock. It waits
    // out the program's own lock bound in full, so it is begun at the outset and runs while the
    // other cases do; startWithoutGuardOpensTheEditor looks at what it did. The program is a
    // copy in a folder of its own, which is its task folder.
    struct GuardlessStart
    {
        std::unique_ptr<QTemporaryDir> programFolder;
        QByteArray taskFolder;
        QByteArray lockPath;
        QByteArray socketPath;
        std::unique_ptr<LockHolder> holder;
        QProcess program;
    } m_guardless;

    std::unique_ptr<MachineUser> m_user;
    std::unique_ptr<MachineUser> m_otherUser;

private slots:
    void initTestCase()
    {
        m_guardless.programFolder = std::make_unique<QTemporaryDir>(
            QFile::decodeName(scratchFolder()) + QStringLiteral("program-XXXXXX"));
        const QString exe = m_guardless.programFolder->filePath(QStringLiteral("tempoly"));
        if (!QFile::copy(qEnvironmentVariable("TEMPOLY_EXE"), exe))
            qFatal("cannot copy the program");
        m_guardless.taskFolder = QFile::encodeName(QFileInfo(exe).canonicalPath()) + '/';
        qputenv("XDG_RUNTIME_DIR", freshPrivateFolder());
        const SingleInstance probe(m_guardless.taskFolder);
        m_guardless.lockPath = probe.lockPath();
        m_guardless.socketPath = QFile::encodeName(probe.serverName());
        m_guardless.holder = std::make_unique<LockHolder>(probe.lockPath());
        m_guardless.program.start(exe, {});
    }

    void init()
    {
        // The sockets and locks of this test, apart from any real instance's.
        qputenv("XDG_RUNTIME_DIR", scratchFolder());
        qunsetenv("TMPDIR");
    }

    void laterStartAsksTheInstance()
    {
        const QByteArray key = freshKey();
        SingleInstance first(key);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QVERIFY(first.claim());
        QVERIFY(!claimElsewhere(key));
        QVERIFY(asked.wait(5000));
        QVERIFY(!claimElsewhere(key));
        QTRY_COMPARE(asked.size(), 2);
        // Another folder, or the same folder's bytes with one more, has an instance of its own.
        QVERIFY(claimElsewhere(freshKey()));
        QVERIFY(claimElsewhere(key + '/'));
        QCOMPARE(asked.size(), 2);
    }

    void killedInstanceIsTakenOver()
    {
        const QByteArray key = freshKey();
        const QString name = SingleInstance(key).serverName();
        // An instance that is killed leaves its socket behind, and its lock goes with it.
        const QByteArray outcome = inChild([&] {
            SingleInstance killed(key);
            if (killed.claim())
                ::kill(::getpid(), SIGKILL);
            return QByteArray("not claimed");
        });
        QCOMPARE(outcome, QByteArray("<child ended with status 9>"));
        QVERIFY(QFile::exists(name));
        SingleInstance next(key);
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        QVERIFY(next.claim());
        QVERIFY(!claimElsewhere(key));
        QVERIFY(asked.wait(5000));
    }

    void startsAtOnceGiveOneInstance()
    {
        // Starts that look for the instance at the same moment, again and again: one of each
        // round becomes it. Each start holds on to what it got until all have tried.
        // The rounds have keys of their own and run at the same time: a start that loses
        // the race waits for the lock in steps of a tenth of a second and more, and one round
        // after another would add those waits up.
        constexpr int starts = 4;
        constexpr int rounds = 25;
        struct Round
        {
            explicit Round(const QByteArray &k)
                : key(k)
            { }
            const QByteArray key;
            std::latch ready { starts };
            std::latch tried { starts };
            QAtomicInt claimed;
        };
        std::vector<std::unique_ptr<Round>> all;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int round = 0; round < rounds; ++round) {
            Round &r = *all.emplace_back(std::make_unique<Round>(freshKey()));
            for (int i = 0; i < starts; ++i) {
                threads.emplace_back(QThread::create([&r] {
                    SingleInstance instance(r.key);
                    r.ready.arrive_and_wait();
                    if (instance.claim())
                        r.claimed.fetchAndAddRelaxed(1);
                    r.tried.arrive_and_wait();
                }));
                threads.back()->start();
            }
        }
        for (const auto &thread : threads)
            thread->wait();
        for (int round = 0; round < rounds; ++round)
            QVERIFY2(all[size_t(round)]->claimed.loadRelaxed() == 1,
                qPrintable(QStringLiteral("round %1: %2 starts became the instance")
                               .arg(round)
                               .arg(all[size_t(round)]->claimed.loadRelaxed())));
    }

    // Whatever XDG_RUNTIME_DIR holds, the lock and the socket go into a folder that only this
    // user can reach, where the instance works as it does in a fit runtime folder: the folder
    // below the home where XDG_RUNTIME_DIR is unfit, /tmp/runtime-<user> where that is too long.
    void unfitRuntimeFolderGivesAPrivateOne_data()
    {
        QTest::addColumn<QByteArray>("runtime"); // what XDG_RUNTIME_DIR is made to be
        QTest::addColumn<bool>("longCache"); // whether XDG_CACHE_HOME is too long for the socket
        QTest::addColumn<QByteArray>("expected"); // the folder used: "cache", "short" or a path
        const QByteArray tooLong = QByteArray(80, 'x');
        QTest::newRow("unset") << QByteArray("unset") << false << QByteArray("cache");
        QTest::newRow("missing, and its parent too")
            << QByteArray("gone/runtime") << false << QByteArray("cache");
        QTest::newRow("missing, its parent there")
            << QByteArray("absent") << false << QByteArray("absent");
        QTest::newRow("a file") << QByteArray("file") << false << QByteArray("cache");
        QTest::newRow("mode 0755") << QByteArray("0755") << false << QByteArray("cache");
        QTest::newRow("another user's") << QByteArray("nobody's") << false << QByteArray("cache");
        QTest::newRow("a symbolic link to a private folder")
            << QByteArray("link") << false << QByteArray("cache");
        QTest::newRow("too long for the socket")
            << QByteArray("long " + tooLong) << false << QByteArray("cache");
        QTest::newRow("unset, the cache folder too long")
            << QByteArray("unset") << true << QByteArray("short");
    }

    void unfitRuntimeFolderGivesAPrivateOne()
    {
        QFETCH(QByteArray, runtime);
        QFETCH(bool, longCache);
        QFETCH(QByteArray, expected);
        const QByteArray base = scratchFolder() + "case " + QByteArray::number(++m_round) + '/';
        QVERIFY(::mkdir(base.constData(), 0700) == 0);
        // The scratch folder itself may be too long for a folder in it to hold the socket.
        static const QTemporaryDir shortTmp(QStringLiteral("/tmp/tst-XXXXXX"));
        QVERIFY(shortTmp.isValid());
        const QByteArray cacheHome = longCache
            ? base + "cache " + QByteArray(80, 'x')
            : QFile::encodeName(shortTmp.path()) + "/c" + QByteArray::number(m_round);
        qputenv("XDG_CACHE_HOME", cacheHome);
        const QByteArray given = base + runtime;
        if (runtime == "unset") {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", given);
            if (runtime == "file") {
                writeBytes(QFile::decodeName(given), "not a folder");
            } else if (runtime == "0755") {
                QVERIFY(::mkdir(given.constData(), 0755) == 0);
            } else if (runtime == "nobody's") {
                if (::geteuid() != 0)
                    QSKIP("only root can give a folder to another user");
                QVERIFY(::mkdir(given.constData(), 0700) == 0);
                QVERIFY(::chown(given.constData(), 65534, 65534) == 0);
            } else if (runtime == "link") {
                QVERIFY(::mkdir((base + "target").constData(), 0700) == 0);
                QVERIFY(::symlink((base + "target").constData(), given.constData()) == 0);
            } else if (runtime.startsWith("long ")) {
                QVERIFY(::mkdir(given.constData(), 0700) == 0);
            }
        }
        const QByteArray folder = expected == "cache" ? cacheHome + "/tempoly/runtime"
            : expected == "short"                     ? "/tmp/runtime-" + userName()
                                                      : base + expected;

        const QByteArray key = freshKey();
        SingleInstance first(key);
        QCOMPARE(folderOf(first), folder);
        struct stat status
        { };
        QVERIFY(::lstat(folder.constData(), &status) == 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QVERIFY(first.claim());
        QVERIFY(!claimElsewhere(key));
        QVERIFY(asked.wait(5000));
        // The unfit folder is left as it was.
        if (runtime == "0755") {
            QVERIFY(::lstat(given.constData(), &status) == 0);
            QCOMPARE(status.st_mode & 07777, mode_t(0755));
        }
    }

    // Another user cannot keep this one's editor from its guard, nor give it a folder of theirs.
    // Without XDG_RUNTIME_DIR the guard's folder lies below the home, which only this user can
    // make; /tmp/runtime-<user>, which anyone can make first, serves only where that cannot be,
    // and only once it is checked as the others are.
    void anotherUserCannotTakeTheGuardsFolder_data()
    {
        // The folder below the home: "fit", there to be made; "unwritable", in a home this user
        // cannot write; "long", too long for a socket's path; "0755", there with that mode.
        QTest::addColumn<QByteArray>("cache");
        // What /tmp/runtime-<user> is: "missing", "another user's" (mode 0700), "0755" (this
        // user's), "a link" (another user's, to a private folder of this user's).
        QTest::addColumn<QByteArray>("tmp");
        QTest::addColumn<QByteArray>("expected"); // the folder used: "cache", "tmp" or "none"
        const QByteArray none = "none";
        QTest::newRow("/tmp/runtime-<user> another user's")
            << QByteArray("fit") << QByteArray("another user's") << QByteArray("cache");
        QTest::newRow("/tmp/runtime-<user> a link")
            << QByteArray("fit") << QByteArray("a link") << QByteArray("cache");
        QTest::newRow("the home folder not writable")
            << QByteArray("unwritable") << QByteArray("missing") << QByteArray("tmp");
        QTest::newRow("the cache folder too long for the socket")
            << QByteArray("long") << QByteArray("missing") << QByteArray("tmp");
        QTest::newRow("the cache folder with mode 0755")
            << QByteArray("0755") << QByteArray("missing") << QByteArray("tmp");
        QTest::newRow("no cache folder, /tmp/runtime-<user> another user's")
            << QByteArray("unwritable") << QByteArray("another user's") << none;
        QTest::newRow("no cache folder, /tmp/runtime-<user> with mode 0755")
            << QByteArray("long") << QByteArray("0755") << none;
        QTest::newRow("no cache folder, /tmp/runtime-<user> a link")
            << QByteArray("unwritable") << QByteArray("a link") << none;
    }

    void anotherUserCannotTakeTheGuardsFolder()
    {
        QFETCH(QByteArray, cache);
        QFETCH(QByteArray, tmp);
        QFETCH(QByteArray, expected);
        if (!m_user && ::geteuid() == 0) {
            m_user = std::make_unique<MachineUser>();
            m_otherUser = std::make_unique<MachineUser>();
        }
        TEMPOLY_NEED_ROOT(m_user->made() && m_otherUser->made(), "needs root to add a second user");
        const MachineUser &user = *m_user;
        const MachineUser &other = *m_otherUser;

        // Folders that the user can reach: the test's own scratch folder is root's alone.
        QTemporaryDir top(QStringLiteral("/tmp/tst-XXXXXX"));
        QVERIFY(top.isValid());
        const QByteArray root = QFile::encodeName(top.path());
        QVERIFY(::chmod(root.constData(), 0755) == 0);
        const QByteArray home = root + "/home";
        QVERIFY(::mkdir(home.constData(), 0755) == 0);
        if (cache != "unwritable")
            QVERIFY(::chown(home.constData(), user.uid(), user.gid()) == 0);
        const QByteArray cacheHome
            = cache == "long" ? home + '/' + QByteArray(80, 'x') : home + "/.cache";
        if (cache == "0755") {
            for (const QByteArray &folder :
                { cacheHome, cacheHome + "/tempoly", cacheHome + "/tempoly/runtime" }) {
                QVERIFY(::mkdir(folder.constData(), 0755) == 0);
                QVERIFY(::chown(folder.constData(), user.uid(), user.gid()) == 0);
            }
        }
        const QByteArray tmpFolder = "/tmp/runtime-" + user.name();
        const auto removeTmpFolder = [&] {
            if (entryType(tmpFolder) == S_IFDIR)
                QDir(QFile::decodeName(tmpFolder)).removeRecursively();
            else
                ::unlink(tmpFolder.constData());
        };
        removeTmpFolder();
        const auto removed = qScopeGuard(removeTmpFolder);
        uid_t tmpOwner = user.uid();
        mode_t tmpMode = 0700;
        if (tmp == "another user's") {
            QVERIFY(::mkdir(tmpFolder.constData(), 0700) == 0);
            QVERIFY(::chown(tmpFolder.constData(), other.uid(), other.gid()) == 0);
            tmpOwner = other.uid();
        } else if (tmp == "0755") {
            QVERIFY(::mkdir(tmpFolder.constData(), 0755) == 0);
            QVERIFY(::chown(tmpFolder.constData(), user.uid(), user.gid()) == 0);
            tmpMode = 0755;
        } else if (tmp == "a link") {
            const QByteArray target = root + "/private";
            QVERIFY(::mkdir(target.constData(), 0700) == 0);
            QVERIFY(::chown(target.constData(), user.uid(), user.gid()) == 0);
            QVERIFY(::symlink(target.constData(), tmpFolder.constData()) == 0);
            QVERIFY(::lchown(tmpFolder.constData(), other.uid(), other.gid()) == 0);
            tmpOwner = other.uid();
        }

        const QByteArray key = freshKey();
        const QByteArray said = inChild([&] {
            if (!user.become())
                return QByteArray("<cannot become the user>");
            qputenv("HOME", home);
            qunsetenv("XDG_RUNTIME_DIR");
            if (cache == "long")
                qputenv("XDG_CACHE_HOME", cacheHome);
            else
                qunsetenv("XDG_CACHE_HOME");
            SingleInstance instance(key);
            bool claimed = false;
            const QString refusal = errorText([&] { claimed = instance.claim(); });
            return folderOf(instance) + '\n' + (claimed ? QByteArray("claimed") : refusal.toUtf8());
        });
        const QByteArray folder = said.left(said.indexOf('\n'));
        const QByteArray outcome = said.mid(said.indexOf('\n') + 1);
        if (expected == "none") {
            QCOMPARE(folder, QByteArray());
            QVERIFY2(outcome.startsWith("tempoly: cannot make sure that only one editor runs over "
                         + key + ": no folder of this user's alone")
                    && outcome.contains(tmpFolder),
                outcome.constData());
        } else {
            QCOMPARE(folder, expected == "cache" ? cacheHome + "/tempoly/runtime" : tmpFolder);
            QCOMPARE(outcome, QByteArray("claimed"));
            struct stat status
            { };
            QVERIFY(::lstat(folder.constData(), &status) == 0);
            QCOMPARE(status.st_uid, user.uid());
            QCOMPARE(status.st_mode & 07777, mode_t(0700));
        }
        // What another user made, or this one left open, is as it was found.
        if (tmp != "missing") {
            struct stat status
            { };
            QVERIFY(::lstat(tmpFolder.constData(), &status) == 0);
            QCOMPARE(status.st_uid, tmpOwner);
            QCOMPARE(S_ISLNK(status.st_mode), tmp == "a link");
            if (tmp != "a link")
                QCOMPARE(status.st_mode & 07777, tmpMode);
        }
    }

    void symbolicLinksAreNotFollowed()
    {
        const QByteArray folder = freshPrivateFolder();
        qputenv("XDG_RUNTIME_DIR", folder);
        const QByteArray key = freshKey();
        SingleInstance first(key);
        const QByteArray socketPath = QFile::encodeName(first.serverName());
        // The lock's name leads to a lock that a live process holds, the socket's to another
        // program's listening socket.
        const QByteArray target = scratchFolder() + "other lock " + QByteArray::number(++m_round);
        const LockHolder holder(target);
        QVERIFY(holder.locked());
        const QByteArray held = readBytes(QFile::decodeName(target));
        QVERIFY(::symlink(target.constData(), first.lockPath().constData()) == 0);
        QLocalServer decoy;
        const QString decoyName = QFile::decodeName(scratchFolder() + "decoy");
        QLocalServer::removeServer(decoyName);
        QVERIFY(decoy.listen(decoyName));
        QVERIFY(::symlink(QFile::encodeName(decoyName).constData(), socketPath.constData()) == 0);

        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QVERIFY(first.claim());
        QCOMPARE(readBytes(QFile::decodeName(target)), held);
        QCOMPARE(entryType(socketPath), mode_t(S_IFSOCK));
        QVERIFY(!claimElsewhere(key));
        QVERIFY(asked.wait(5000));
    }

    // A start that holds the lock and hangs keeps no other start waiting for long: an instance
    // that runs is still asked, and with none the start says that it cannot be sure.
    void heldLockHangsNoStart_data()
    {
        QTest::addColumn<bool>("instanceRuns");
        QTest::newRow("an instance runs") << true;
        QTest::newRow("no instance") << false;
    }

    void heldLockHangsNoStart()
    {
        QFETCH(bool, instanceRuns);
        const QByteArray key = freshKey();
        SingleInstance first(key);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        if (instanceRuns)
            QVERIFY(first.claim());
        const LockHolder holder(first.lockPath());
        QVERIFY(holder.locked());
        SingleInstance second(key);
        // The program gives up on the lock after 6 s; here a short bound spares the wait, the
        // way the start goes on after it is the same.
        QCOMPARE(second.lockTimeout(), 6000ms);
        second.setLockTimeout(200ms);
        if (instanceRuns) {
            QVERIFY(!second.claim());
            QVERIFY(asked.wait(5000));
        } else {
            bool claimed = false;
            QCOMPARE(errorText([&] { claimed = second.claim(); }),
                QString::fromUtf8("tempoly: cannot make sure that only one editor runs over " + key
                    + ": " + first.lockPath() + " is locked by a process that does not answer"));
            QVERIFY(!claimed);
            QCOMPARE(entryType(QFile::encodeName(second.serverName())), mode_t(0));
        }
    }

    // The program: an editor start that cannot make sure it is the only one opens the editor all
    // the same, and says so in one line. The start waited for the lock as long as the program
    // does (m_guardless). The editor it opened saves its options when it is asked to end.
    void startWithoutGuardOpensTheEditor()
    {
        QVERIFY(m_guardless.holder->locked());
        QProcess &program = m_guardless.program;
        const QByteArray said = "tempoly: cannot make sure that only one editor runs over "
            + m_guardless.taskFolder + ": " + m_guardless.lockPath
            + " is locked by a process that does not answer; the editor opens without that "
              "guard\n";
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += program.readAllStandardError()).contains(said) || !program.state(), 60'000);
        QVERIFY2(errors.contains(said), errors.constData());
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(program.processId(), SIGTERM), 30'000);
        const QString settings = QFile::decodeName(m_guardless.taskFolder + "Tempoly.ini");
        QVERIFY(!QFile::exists(settings));
        program.terminate();
        QVERIFY(program.waitForFinished(30'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QFile::exists(settings));
        QCOMPARE(entryType(m_guardless.socketPath), mode_t(0));
    }

    // The system-wide build: its tasks in $XDG_DATA_HOME/tempoly, however the variable spells the
    // folder. A later start with another spelling of it finds the first editor and ends; one
    // with another folder opens its own.
    void spellingsOfOneTaskFolderShareOneEditor_data()
    {
        QTest::addColumn<QByteArray>("first"); // XDG_DATA_HOME, "@" the folder "data" stands in
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("doubled slashes") << QByteArray("@/x") << QByteArray("@//x") << true;
        QTest::newRow("a leading doubled slash and trailing ones")
            << QByteArray("@/x") << QByteArray("/@/x//") << true;
        QTest::newRow("a link to the folder") << QByteArray("@/x") << QByteArray("@/link") << true;
        QTest::newRow("the task folder a link to the one the first start made")
            << QByteArray("@/x") << QByteArray("@/y") << true;
        QTest::newRow("another folder") << QByteArray("@/x") << QByteArray("@/z") << false;
    }
    void spellingsOfOneTaskFolderShareOneEditor()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, sameFolder);
        const QString exe = qEnvironmentVariable("TEMPOLY_SYSTEMWIDE_EXE");
        QVERIFY2(QFileInfo(exe).isExecutable(), "TEMPOLY_SYSTEMWIDE_EXE names the program");
        const QByteArray base = scratchFolder() + "spelling " + QByteArray::number(++m_round);
        QVERIFY(::mkdir(base.constData(), 0700) == 0);
        QVERIFY(::mkdir((base + "/x").constData(), 0700) == 0);
        QVERIFY(::mkdir((base + "/y").constData(), 0700) == 0);
        QVERIFY(::symlink("x", (base + "/link").constData()) == 0);
        // y/tempoly leads to x/tempoly, which the first start makes: none of them is there yet.
        QVERIFY(::symlink("../x/tempoly", (base + "/y/tempoly").constData()) == 0);
        const QByteArray runtime = freshPrivateFolder();
        const auto start = [&](QProcess &program, const QByteArray &dataHome,
                               const QStringList &arguments = {}) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QFile::decodeName(runtime));
            environment.insert(QStringLiteral("XDG_DATA_HOME"),
                QFile::decodeName(dataHome.startsWith("/@") ? "/" + base + dataHome.mid(2)
                                                            : base + dataHome.mid(1)));
            program.setProcessEnvironment(environment);
            program.start(exe, arguments);
        };
        QProcess editor;
        start(editor, first);
        // The first listens once its socket is there.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(QFile::decodeName(runtime))
                                     .entryList({ QStringLiteral("*.socket") }, QDir::System)
                                     .size()
                == 1,
            30'000);
        QCOMPARE(editor.state(), QProcess::Running);
        // --help names the folder as it is, whichever spelling it is given.
        const QByteArray canonicalBase
            = QFile::encodeName(QFileInfo(QFile::decodeName(base)).canonicalFilePath());
        for (const QByteArray &spelling : { first, second }) {
            QProcess help;
            start(help, spelling, { QStringLiteral("--help") });
            QVERIFY(help.waitForFinished(30'000));
            const QByteArray text = help.readAllStandardOutput();
            const QByteArray folder = spelling == "@/z" ? "/z/tempoly/" : "/x/tempoly/";
            QVERIFY2(text.contains("The tasks live in:\n  " + canonicalBase + folder + '\n'),
                text.constData());
        }
        QProcess later;
        start(later, second);
        if (sameFolder) {
            QVERIFY2(later.waitForFinished(30'000), "the later start ends");
            QCOMPARE(later.exitCode(), 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(QDir(QFile::decodeName(runtime))
                                         .entryList({ QStringLiteral("*.socket") }, QDir::System)
                                         .size()
                    == 2,
                30'000);
            QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(later.processId(), SIGTERM), 30'000);
            later.terminate();
            QVERIFY(later.waitForFinished(30'000));
        }
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(editor.processId(), SIGTERM), 30'000);
        editor.terminate();
        QVERIFY(editor.waitForFinished(30'000));
        QCOMPARE(editor.exitCode(), 0);
    }

    void cleanupTestCase()
    {
        m_user.reset();
        m_otherUser.reset();
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
