// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/formrig.h"

#include "app/tabcontrol.h"
#include "platform/fileio.h"
#include "platform/filesystem.h"
#include "storage/recoverycopies.h"
#include "support/need.h"
#include "support/processes.h"

#include <QAction>
#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

// What was typed and not saved yet outlives a crash: a copy of it a second after the typing
// stops, gone again at every save, shown again at the next start.
class TestRecovery : public QObject
{
    Q_OBJECT

    QString m_folder;
    // Another local user of the machine, for the attacks through a shared state folder, and a
    // folder that every user may write, as /tmp.
    QByteArray m_otherUser;
    uid_t m_otherUid = 0;
    gid_t m_otherGid = 0;
    QByteArray m_shared;

    // Runs work as the other user, in a child that gave up root.
    QByteArray asOtherUser(const std::function<QByteArray()> &work) const
    {
        return inChild([&]() -> QByteArray {
            if (::setgroups(0, nullptr) != 0 || ::setgid(m_otherGid) != 0
                || ::setuid(m_otherUid) != 0)
                return "cannot become the other user";
            return work();
        });
    }
    static QByteArray copyName(const QByteArray &key)
    {
        return QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex() + ".txt";
    }
    static QByteArray versionLine(const QByteArray &fileBytes)
    {
        return "tempoly copy 1 " + QByteArray::number(fileBytes.size()) + ' '
            + QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex() + '\n';
    }
    static QByteArray typeOverTheNoTaskText(QPlainTextEdit *memo)
    {
        memo->selectAll();
        QTest::keyClicks(memo, QStringLiteral("5"));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("foo"));
        return "5\r\nfoo";
    }

    QByteArray taskPath(const QByteArray &name) const
    {
        return testTaskFolder().taskFilePath(name);
    }
    // Files by their bytes: a name in a legacy code page does not survive decoding.
    static void put(const QByteArray &path, const QByteArray &bytes)
    {
        if (writeFileAtomically(path, bytes) != 0)
            qFatal("cannot write %s", path.constData());
    }
    static QByteArray get(const QByteArray &path)
    {
        QByteArray bytes;
        return FileSystem::readRegularFile(path, bytes) == 0 ? bytes : QByteArray("<missing>");
    }
    static bool hasCopy(const FormRig &rig, const QByteArray &taskFilePath)
    {
        return FileSystem::exists(rig.recovery.copyPath(taskFilePath));
    }
    // The editor does what it does a second after the typing stopped: virtual time goes on to
    // that second, and the wait was exactly one second.
    static bool typingSettles(FormRig &rig)
    {
        if (!rig.recoveryTimer.armed() || rig.recoveryTimer.due() != rig.clock.now() + 1000)
            return false;
        rig.clock.advance(1000);
        return !rig.recoveryTimer.armed();
    }
    // The copy's text behind its first line, which names the file's version it was made from.
    static QByteArray copyText(const FormRig &rig, const QByteArray &taskFilePath)
    {
        const QByteArray copy = get(rig.recovery.copyPath(taskFilePath));
        return copy.mid(copy.indexOf('\n') + 1);
    }
    // Sets a file's change time some seconds into the past.
    static void age(const QByteArray &path, int seconds)
    {
        const time_t then = time(nullptr) - seconds;
        const utimbuf times { then, then };
        QCOMPARE(::utime(path.constData(), &times), 0);
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            return;
        const QByteArray name
            = "tempoly-t-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (QProcess::execute(QStringLiteral("useradd"),
                { QStringLiteral("-M"), QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"),
                    QString::fromLatin1(name) })
            != 0)
            return;
        m_otherUser = name;
        const passwd *entry = ::getpwnam(name.constData());
        QVERIFY(entry);
        m_otherUid = entry->pw_uid;
        m_otherGid = entry->pw_gid;
        QByteArray shared = "/tmp/tempoly-shared-XXXXXX";
        QVERIFY(::mkdtemp(shared.data()));
        QCOMPARE(::chmod(shared.constData(), 01777), 0);
        m_shared = shared + '/';
    }

    void cleanupTestCase()
    {
        if (!m_shared.isEmpty()) {
            emptyFolder(m_shared);
            ::rmdir(m_shared.constData());
        }
        if (!m_otherUser.isEmpty()) {
            QProcess userdel;
            userdel.start(QStringLiteral("userdel"),
                { QStringLiteral("-r"), QString::fromLatin1(m_otherUser) });
            userdel.waitForFinished();
        }
    }

    void init() { m_folder = cleanTaskFolder(); }

    void copyFollowsTheTyping()
    {
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "x");
        // Not at every key: once the typing stops.
        QVERIFY(!hasCopy(rig, taskPath("a")));
        QVERIFY(typingSettles(rig));
        // The file's version, then the bytes a save would write; the file as it was. Only the
        // user may read what was typed.
        QCOMPARE(get(rig.recovery.copyPath(taskPath("a"))),
            "tempoly copy 1 6 "
                + QCryptographicHash::hash("1\r\na\r\n", QCryptographicHash::Sha256).toHex()
                + "\nx1\r\na\r\n");
        QCOMPARE(QFile::permissions(QFile::decodeName(rig.recovery.copyPath(taskPath("a")))),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(readBytes(m_folder + "a.lst"), QByteArray("1\r\na\r\n"));
        // More typing, a newer copy.
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "y");
        QVERIFY(typingSettles(rig));
        QCOMPARE(copyText(rig, taskPath("a")), QByteArray("xy1\r\na\r\n"));
        // Back to the file's text: no copy.
        QTest::keyClick(control<QPlainTextEdit>(form, "Memo1"), Qt::Key_Backspace);
        QTest::keyClick(control<QPlainTextEdit>(form, "Memo1"), Qt::Key_Backspace);
        QVERIFY(!hasCopy(rig, taskPath("a")));
        QVERIFY(!rig.recoveryTimer.armed());
        QVERIFY(rig.dialogs.shown.isEmpty());
    }

    void everySaveMomentRemovesTheCopy_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("tab switch") << QStringLiteral("switch");
        QTest::newRow("run") << QStringLiteral("run");
        QTest::newRow("exit") << QStringLiteral("exit");
        QTest::newRow("close box") << QStringLiteral("close");
    }

    void everySaveMomentRemovesTheCopy()
    {
        QFETCH(QString, moment);
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        writeBytes(m_folder + "b.lst", "2\r\nb\r\n");
        writeBytes(m_folder + "Tempoly.ini", "[Set]\r\nLast=a\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        form.show();
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "x");
        QVERIFY(typingSettles(rig));
        QVERIFY(hasCopy(rig, taskPath("a")));
        if (moment == QLatin1StringView("switch"))
            QVERIFY(control<TabControl>(form, "TabControl1")
                        ->selectByUser(
                            control<TabControl>(form, "TabControl1")->currentIndex() == 0 ? 1 : 0));
        else if (moment == QLatin1StringView("run"))
            control<QPushButton>(form, "Button1")->click();
        else if (moment == QLatin1StringView("exit"))
            control<QPushButton>(form, "Button2")->click();
        else
            QVERIFY(form.close());
        QCOMPARE(readBytes(m_folder + "a.lst"), QByteArray("x1\r\na\r\n\r\n"));
        QVERIFY(!hasCopy(rig, taskPath("a")));
        // Nor does a copy come back from a timer still pending: the text is the file's now.
        rig.clock.advance(10'000);
        QVERIFY(!hasCopy(rig, taskPath("a")));
        QVERIFY(rig.dialogs.shown.isEmpty());
    }

    void failedSaveKeepsTheCopy()
    {
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        QFile::setPermissions(m_folder + "a.lst", QFile::ReadOwner);
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "x");
        QVERIFY(typingSettles(rig));
        control<QPushButton>(form, "Button2")->click();
        QCOMPARE(rig.dialogs.errors(), QStringList { QStringLiteral("File access denied.") });
        QVERIFY(hasCopy(rig, taskPath("a")));
    }

    void nextStartShowsTheCopy_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain name") << QByteArray("a");
        // 任务 in code page 936: not UTF-8, and the copy still finds its task.
        QTest::newRow("name in a legacy code page") << QByteArray("\xc8\xce\xce\xf1");
    }

    void nextStartShowsTheCopy()
    {
        QFETCH(QByteArray, name);
        const QByteArray path = taskPath(name);
        put(path, "1\r\na\r\n");
        writeBytes(m_folder + "Tempoly.ini", "[Set]\r\nLast=" + name + "\r\n");
        age(path, 60);
        {
            FormRig rig;
            rig.create();
            QTest::keyClicks(control<QPlainTextEdit>(*rig.form, "Memo1"), "x");
            QVERIFY(typingSettles(rig));
            // The program ends without a close: a crash, kill -9, a power cut.
        }
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QStringLiteral("x1\na\n"));
        QCOMPARE(
            control<QLabel>(form, "StatusPanel")->text(), QStringLiteral("已恢复未保存的修改"));
        // Starting writes no task file; the text counts as edited, so the next save writes it.
        QCOMPARE(get(path), QByteArray("1\r\na\r\n"));
        control<QPushButton>(form, "Button2")->click();
        QCOMPARE(get(path), QByteArray("x1\r\na\r\n\r\n"));
        QVERIFY(!hasCopy(rig, path));
    }

    // Which version of the file a copy was made from is in the copy: the file's time says
    // nothing (a clock that is off, cp -p, a restore). A copy comes back whatever the file did;
    // where the file changed, the status says so, and the user chooses by saving or not.
    void copyComesBackWhateverTheFileDid_data()
    {
        QTest::addColumn<QByteArray>("fileNow");
        QTest::addColumn<int>("fileAge");
        QTest::addColumn<QString>("status");
        const QString restored = QStringLiteral("已恢复未保存的修改");
        const QString changed = QStringLiteral("已恢复未保存的修改；任务文件在那之后已被更改");
        QTest::newRow("file as it was") << QByteArray("1\r\na\r\n") << 60 << restored;
        QTest::newRow("file's time an hour ahead, its bytes the same")
            << QByteArray("1\r\na\r\n") << -3600 << restored;
        QTest::newRow("file written since, by another program")
            << QByteArray("2\r\nnewer\r\n") << 60 << changed;
        QTest::newRow("file written since, with an old time")
            << QByteArray("2\r\nnewer\r\n") << 86'400 << changed;
    }

    void copyComesBackWhateverTheFileDid()
    {
        QFETCH(QByteArray, fileNow);
        QFETCH(int, fileAge);
        QFETCH(QString, status);
        const QByteArray path = taskPath("a");
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        {
            FormRig rig;
            rig.create();
            QTest::keyClicks(control<QPlainTextEdit>(*rig.form, "Memo1"), "x");
            QVERIFY(typingSettles(rig));
        }
        put(path, fileNow);
        age(path, fileAge);
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QStringLiteral("x1\na\n"));
        QCOMPARE(control<QLabel>(form, "StatusPanel")->text(), status);
        // Shown, not saved: it stays until a save or the text's return to the file's.
        QCOMPARE(get(path), fileNow);
        QVERIFY(hasCopy(rig, path));
        control<QPushButton>(form, "Button2")->click();
        QCOMPARE(get(path), QByteArray("x1\r\na\r\n\r\n"));
        QVERIFY(!hasCopy(rig, path));
    }

    // The program's earlier copies hold the text alone: they come back too, and where the file
    // was written after them, the status says so.
    void earlierCopyWithoutVersionComesBack_data()
    {
        QTest::addColumn<int>("fileAge");
        QTest::addColumn<QString>("status");
        QTest::newRow("file older than the copy") << 60 << QStringLiteral("已恢复未保存的修改");
        QTest::newRow("file newer than the copy")
            << -60 << QStringLiteral("已恢复未保存的修改；任务文件在那之后已被更改");
    }

    void earlierCopyWithoutVersionComesBack()
    {
        QFETCH(int, fileAge);
        QFETCH(QString, status);
        const QByteArray path = taskPath("a");
        put(path, "1\r\na\r\n");
        age(path, fileAge);
        FormRig rig;
        const QByteArray copy = rig.recovery.copyPath(path);
        QCOMPARE(FileSystem::createFolders(rig.recovery.folder()), 0);
        writeBytes(copy, "old\r\n1\r\na\r\n", 0600);
        rig.create();
        QCOMPARE(control<QPlainTextEdit>(*rig.form, "Memo1")->toPlainText(),
            QStringLiteral("old\n1\na\n"));
        QCOMPARE(control<QLabel>(*rig.form, "StatusPanel")->text(), status);
        QVERIFY(hasCopy(rig, path));
    }

    // A copy goes as soon as the text is the file's again, also when a save, a change of tabs or
    // a kill comes less than a second later: it would come back as unsaved text.
    void copyGoesOnceTheTextIsTheFilesAgain_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("killed at once") << QStringLiteral("kill");
        QTest::newRow("tab switch at once") << QStringLiteral("switch");
        QTest::newRow("exit at once") << QStringLiteral("exit");
    }

    void copyGoesOnceTheTextIsTheFilesAgain()
    {
        QFETCH(QString, then);
        const QByteArray path = taskPath("a");
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        writeBytes(m_folder + "b.lst", "2\r\nb\r\n");
        writeBytes(m_folder + "Tempoly.ini", "[Set]\r\nLast=a\r\n");
        {
            FormRig rig;
            rig.create();
            auto *memo = control<QPlainTextEdit>(*rig.form, "Memo1");
            QTest::keyClicks(memo, "x");
            QVERIFY(typingSettles(rig));
            QVERIFY(hasCopy(rig, path));
            QTest::keyClick(memo, Qt::Key_Backspace);
            QVERIFY(!hasCopy(rig, path));
            if (then == QLatin1StringView("switch")) {
                QVERIFY(control<TabControl>(*rig.form, "TabControl1")->selectByUser(1));
                rig.clock.advance(10'000);
            } else if (then == QLatin1StringView("exit")) {
                control<QPushButton>(*rig.form, "Button2")->click();
                rig.clock.advance(10'000);
            }
            QVERIFY(!hasCopy(rig, path));
        }
        FormRig rig;
        rig.create();
        QCOMPARE(
            control<QPlainTextEdit>(*rig.form, "Memo1")->toPlainText(), QStringLiteral("1\na\n"));
        QVERIFY(control<QLabel>(*rig.form, "StatusPanel")->text().isEmpty());
        QCOMPARE(readBytes(m_folder + "a.lst"), QByteArray("1\r\na\r\n"));
    }

    // Typing that never pauses for a second is copied five seconds after its first change at the
    // latest, so that a kill loses a few seconds of it at most.
    void typingWithoutPauseIsCopiedWithinFiveSeconds()
    {
        const QByteArray path = taskPath("a");
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        FormRig rig;
        rig.create();
        auto *memo = control<QPlainTextEdit>(*rig.form, "Memo1");
        QByteArray typed;
        // A key every 900 ms from 0 on: the key at 4500 ms is the last before the fifth second.
        for (int key = 0; key < 6; ++key) {
            QTest::keyClicks(memo, "x");
            typed += 'x';
            if (key < 5)
                rig.clock.advance(900);
            QVERIFY(!hasCopy(rig, path));
        }
        QCOMPARE(rig.clock.now(), 4500);
        rig.clock.advance(499);
        QVERIFY(!hasCopy(rig, path));
        rig.clock.advance(1);
        QCOMPARE(copyText(rig, path), typed + "1\r\na\r\n");
        // The next wait counts from the next change, not from the first.
        QTest::keyClicks(memo, "y");
        QVERIFY(typingSettles(rig));
        QCOMPARE(copyText(rig, path), typed + "y1\r\na\r\n");
    }

    void copiesOfTheSameTaskNameInTwoFolders()
    {
        const RecoveryCopies copies(recoveryFolder());
        QDir(m_folder).mkpath(QStringLiteral("other"));
        const QByteArray here = taskPath("a");
        const QByteArray there = testTaskFolder().path() + "other/a.lst";
        const FileVersion file = FileVersion::of("1\r\na\r\n");
        QVERIFY(copies.keep(here, file, "here"));
        QVERIFY(copies.keep(there, file, "there"));
        QCOMPARE(copies.find(here, file).value_or(RecoveredCopy()).text, QByteArray("here"));
        QCOMPARE(copies.find(there, file).value_or(RecoveredCopy()).text, QByteArray("there"));
    }

    void unwritableStateFolderCostsOnlyTheCopy()
    {
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        // A file where the state folder should be: no user, root included, can make it.
        const QByteArray blocked = scratchFolder() + "state-is-a-file";
        writeBytes(QFile::decodeName(blocked), "");
        FormRig rig;
        rig.recovery = RecoveryCopies(blocked + "/tempoly");
        // Said once on standard error, and never in a box.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression("^tempoly: .*state-is-a-file/tempoly/ is not a folder; no copies "
                               "of unsaved text are kept$"));
        QTest::failOnWarning(QRegularExpression("copies"));
        rig.create();
        EditorWindow &form = rig.editor();
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "x");
        QVERIFY(typingSettles(rig));
        QVERIFY(!FileSystem::exists(blocked + "/tempoly"));
        QVERIFY(rig.dialogs.shown.isEmpty());
        // The editor goes on as ever.
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "y");
        QVERIFY(typingSettles(rig));
        control<QPushButton>(form, "Button2")->click();
        QVERIFY(rig.dialogs.shown.isEmpty());
        QCOMPARE(readBytes(m_folder + "a.lst"), QByteArray("xy1\r\na\r\n\r\n"));
    }

    // A state folder shared with others (XDG_STATE_HOME in a folder that every user writes),
    // where another user made "tempoly" first: a link named for task a to the user's own file,
    // and for task b a copy that runs their script. Nothing there is read or written; the
    // copies go to the folder below the home, or where that is not there either, nowhere.
    void sharedStateFolderIsNotTrusted_data()
    {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("with a folder of the user's alone below the home") << true;
        QTest::newRow("with none") << false;
    }

    void sharedStateFolderIsNotTrusted()
    {
        QFETCH(bool, fallback);
        TEMPOLY_NEED_ROOT(!m_otherUser.isEmpty(), "needs root to add a second user");
        const QByteArray state = m_shared + "state" + QByteArray::number(fallback) + '/';
        const QByteArray theirs = state + "tempoly/";
        const QByteArray own = scratchFolder() + "own-state/tempoly/";
        emptyFolder(scratchFolder() + "own-state");
        const QByteArray victim = scratchFolder() + "victim.txt";
        writeBytes(victim, "the user's own file\n", 0600);
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        writeBytes(m_folder + "b.lst", "2\r\nb\r\n");
        writeBytes(m_folder + "Tempoly.ini", "[Set]\r\nLast=a\r\n");
        const QByteArray planted = asOtherUser([&]() -> QByteArray {
            if (::mkdir(state.constData(), 0777) != 0 || ::chmod(state.constData(), 0777) != 0
                || ::mkdir(theirs.constData(), 0777) != 0 || ::chmod(theirs.constData(), 0777) != 0)
                return "mkdir";
            if (::symlink(victim.constData(), (theirs + copyName(taskPath("a"))).constData()) != 0)
                return "symlink";
            const QByteArray copy = versionLine("2\r\nb\r\n") + "0\r\n/tmp/their-script.sh\r\n";
            const int fd = ::open(
                (theirs + copyName(taskPath("b"))).constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd < 0 || ::write(fd, copy.constData(), size_t(copy.size())) != copy.size())
                return "write";
            ::close(fd);
            return "planted";
        });
        QCOMPARE(planted, QByteArray("planted"));

        FormRig rig;
        rig.recovery = RecoveryCopies(theirs, fallback ? own : QByteArray());
        // Said once on standard error.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression("^tempoly: " + QRegularExpression::escape(theirs)
                + " belongs to another user; "
                + (fallback ? "the copies of unsaved text go to " + QRegularExpression::escape(own)
                            + " instead$"
                            : QStringLiteral("no copies of unsaved text are kept$"))));
        QTest::failOnWarning(QRegularExpression("copies"));
        rig.create();
        EditorWindow &form = rig.editor();
        auto *memo = control<QPlainTextEdit>(form, "Memo1");
        QCOMPARE(memo->toPlainText(), QStringLiteral("1\na\n"));
        QVERIFY(control<QLabel>(form, "StatusPanel")->text().isEmpty());
        QTest::keyClicks(memo, "x");
        QVERIFY(typingSettles(rig));
        QCOMPARE(get(victim), QByteArray("the user's own file\n"));
        QCOMPARE(rig.recovery.folder(), fallback ? own : QByteArray());
        if (fallback) {
            QCOMPARE(copyText(rig, taskPath("a")), QByteArray("x1\r\na\r\n"));
            struct stat status;
            QCOMPARE(::stat(own.constData(), &status), 0);
            QCOMPARE(status.st_mode & 07777, 0700u);
        }
        QVERIFY(control<TabControl>(form, "TabControl1")->selectByUser(1));
        QCOMPARE(memo->toPlainText(), QStringLiteral("2\nb\n"));
        QVERIFY(control<QLabel>(form, "StatusPanel")->text().isEmpty());
        control<QPushButton>(form, "Button2")->click();
        QCOMPARE(readBytes(m_folder + "b.lst"), QByteArray("2\r\nb\r\n"));
        QCOMPARE(readBytes(m_folder + "a.lst"), QByteArray("x1\r\na\r\n\r\n"));
        // Their folder is left as it was: not repaired, not emptied.
        struct stat status;
        QCOMPARE(::lstat(theirs.constData(), &status), 0);
        QCOMPARE(status.st_uid, m_otherUid);
        QCOMPARE(status.st_mode & 07777, 0777u);
        QCOMPARE(::lstat((theirs + copyName(taskPath("a"))).constData(), &status), 0);
        QVERIFY(S_ISLNK(status.st_mode));
        QCOMPARE(get(victim), QByteArray("the user's own file\n"));
    }

    // A state folder of the user's that others could reach into, or a link to one, is no
    // private folder: a copy in it is not taken, and it is not repaired.
    void folderThatFailsTheCheckIsNotUsed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("mode 0755")
            << QStringLiteral("0755") << QStringLiteral("has mode 0755, not 0700");
        QTest::newRow("mode 0770")
            << QStringLiteral("0770") << QStringLiteral("has mode 0770, not 0700");
        QTest::newRow("a link to a folder of the user's")
            << QStringLiteral("link") << QStringLiteral("is a symbolic link");
    }

    void folderThatFailsTheCheckIsNotUsed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        const QByteArray base = scratchFolder() + "checked/";
        emptyFolder(base);
        QCOMPARE(FileSystem::createFolders(base + "real"), 0);
        const QByteArray folder = base + "tempoly/";
        if (kind == QLatin1StringView("link")) {
            QCOMPARE(::symlink((base + "real").constData(), (base + "tempoly").constData()), 0);
        } else {
            QCOMPARE(::mkdir(folder.constData(), 0700), 0);
            QCOMPARE(::chmod(folder.constData(), mode_t(kind.toUInt(nullptr, 8))), 0);
        }
        const QByteArray task = taskPath("a");
        writeBytes(folder + copyName(task), versionLine("1\r\na\r\n") + "planted\r\n", 0600);
        const RecoveryCopies copies(folder, base + "own/");
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QRegularExpression::escape(problem) + "; the copies of unsaved text go to "));
        QVERIFY(!copies.find(task, FileVersion::of("1\r\na\r\n")));
        QVERIFY(copies.keep(task, FileVersion::of("1\r\na\r\n"), "typed\r\n"));
        QCOMPARE(copies.copyPath(task), base + "own/" + copyName(task));
        QCOMPARE(get(folder + copyName(task)), versionLine("1\r\na\r\n") + "planted\r\n");
        struct stat status;
        QCOMPARE(::stat(folder.constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777,
            kind == QLatin1StringView("link") ? 0700u : kind.toUInt(nullptr, 8));
    }

    // What lies under a copy's name in the user's own folder and cannot be the editor's text is
    // not shown, and not removed either; the next copy takes the name.
    void entryThatCannotBeACopyIsNotShown_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("link to the user's file") << QStringLiteral("link");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("NUL byte") << QStringLiteral("nul");
        QTest::newRow("20 MB") << QStringLiteral("big");
        QTest::newRow("another user's file") << QStringLiteral("theirs");
    }

    void entryThatCannotBeACopyIsNotShown()
    {
        QFETCH(QString, entry);
        if (entry == QLatin1StringView("theirs"))
            TEMPOLY_NEED_ROOT(!m_otherUser.isEmpty(), "needs root to add a second user");
        const QByteArray task = taskPath("a");
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        const QByteArray victim = scratchFolder() + "victim.txt";
        writeBytes(victim, versionLine("1\r\na\r\n") + "the user's own file\r\n", 0600);
        FormRig rig;
        QCOMPARE(FileSystem::createFolders(rig.recovery.folder()), 0);
        const QByteArray copy = rig.recovery.copyPath(task);
        const QByteArray text = versionLine("1\r\na\r\n") + "planted\r\n";
        if (entry == QLatin1StringView("link")) {
            QCOMPARE(::symlink(victim.constData(), copy.constData()), 0);
        } else if (entry == QLatin1StringView("fifo")) {
            QCOMPARE(::mkfifo(copy.constData(), 0600), 0);
        } else if (entry == QLatin1StringView("nul")) {
            writeBytes(copy, text + QByteArray("\0", 1), 0600);
        } else if (entry == QLatin1StringView("big")) {
            writeBytes(copy, text, 0600);
            QCOMPARE(::truncate(copy.constData(), 20 * 1024 * 1024), 0);
        } else {
            writeBytes(copy, text, 0600);
            QCOMPARE(::chown(copy.constData(), m_otherUid, m_otherGid), 0);
        }
        rig.create();
        EditorWindow &form = rig.editor();
        auto *memo = control<QPlainTextEdit>(form, "Memo1");
        QCOMPARE(memo->toPlainText(), QStringLiteral("1\na\n"));
        QVERIFY(control<QLabel>(form, "StatusPanel")->text().isEmpty());
        QVERIFY(FileSystem::exists(copy) || entry == QLatin1StringView("fifo"));
        // The next copy replaces the entry, a link included, and nothing it led to.
        QTest::keyClicks(memo, "x");
        QVERIFY(typingSettles(rig));
        QCOMPARE(get(copy), versionLine("1\r\na\r\n") + "x1\r\na\r\n");
        struct stat status;
        QCOMPARE(::lstat(copy.constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 07777, 0600u);
        QCOMPARE(get(victim), versionLine("1\r\na\r\n") + "the user's own file\r\n");
    }

    // The text typed over the no-task text, before there is any task, has a copy of its own, for
    // the folder: it comes back at the next start whichever way the program ended, and becomes
    // the first task's text when a task is added.
    void textBeforeTheFirstTaskComesBack_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("killed") << QStringLiteral("kill");
        QTest::newRow("SIGTERM (logout)") << QStringLiteral("session");
        QTest::newRow("exit") << QStringLiteral("exit");
        QTest::newRow("close box") << QStringLiteral("close");
    }

    void textBeforeTheFirstTaskComesBack()
    {
        QFETCH(QString, end);
        const QByteArray folderKey = testTaskFolder().path();
        {
            FormRig rig;
            rig.create();
            EditorWindow &form = rig.editor();
            QCOMPARE(form.memoText(), QStringLiteral("没有找到任何定制的任务"));
            typeOverTheNoTaskText(control<QPlainTextEdit>(form, "Memo1"));
            if (end == QLatin1StringView("kill")) {
                QVERIFY(typingSettles(rig));
            } else {
                if (end == QLatin1StringView("session"))
                    form.endSession();
                else if (end == QLatin1StringView("exit"))
                    control<QPushButton>(form, "Button2")->click();
                else
                    QVERIFY(form.close());
                QVERIFY(programEnds());
            }
            QVERIFY(rig.dialogs.shown.isEmpty());
        }
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QCOMPARE(form.memoText(), QStringLiteral("5\nfoo"));
        QCOMPARE(
            control<QLabel>(form, "StatusPanel")->text(), QStringLiteral("已恢复未保存的修改"));
        rig.dialogs.saveAnswer = m_folder + QStringLiteral("first.lst");
        control<QAction>(form, "N4")->trigger();
        QCOMPARE(readBytes(m_folder + "first.lst"), QByteArray("5\r\nfoo\r\n"));
        QVERIFY(!hasCopy(rig, folderKey));
        QVERIFY(!hasCopy(rig, taskPath("first")));
    }

    void noTaskTextUntouchedKeepsNoCopy()
    {
        const QByteArray folderKey = testTaskFolder().path();
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        auto *memo = control<QPlainTextEdit>(form, "Memo1");
        QTest::keyClicks(memo, "x");
        QVERIFY(typingSettles(rig));
        QVERIFY(hasCopy(rig, folderKey));
        QTest::keyClick(memo, Qt::Key_Backspace);
        QVERIFY(!hasCopy(rig, folderKey));
        QVERIFY(form.close());
        QVERIFY(!hasCopy(rig, folderKey));
    }

    // At the end of the session nobody answers a box. A save that fails then, with its error box
    // up or not, costs no second box: the text typed a moment ago is in its copy, and the
    // program ends.
    void sessionEndGivesUpTheBoxesAndKeepsTheCopy_data()
    {
        QTest::addColumn<bool>("boxUp");
        QTest::newRow("during the error box of a failed Exit") << true;
        QTest::newRow("with no box up") << false;
    }

    void sessionEndGivesUpTheBoxesAndKeepsTheCopy()
    {
        QFETCH(bool, boxUp);
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        QFile::setPermissions(m_folder + "a.lst", QFile::ReadOwner);
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        form.show();
        // Typed less than a second before.
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "x");
        QVERIFY(!hasCopy(rig, taskPath("a")));
        // The save's error, where no box can show it, goes to standard error.
        if (!boxUp)
            QTest::ignoreMessage(QtWarningMsg, "tempoly: File access denied.");
        if (boxUp) {
            rig.dialogs.during = [&] {
                rig.dialogs.during = nullptr;
                form.endSession();
            };
            control<QPushButton>(form, "Button2")->click();
        } else {
            form.endSession();
        }
        QCOMPARE(rig.dialogs.errors().size(), boxUp ? 1 : 0);
        QCOMPARE(rig.dialogs.closedAll, 1);
        QVERIFY(!form.isVisible());
        QVERIFY(programEnds());
        QCOMPARE(copyText(rig, taskPath("a")), QByteArray("x1\r\na\r\n"));
        QCOMPARE(readBytes(m_folder + "a.lst"), QByteArray("1\r\na\r\n"));
    }

    // A logout asks first for the text to be saved; another program may still cancel it, so the
    // editor stays open. A box about a failed save is shown only where the session manager lets
    // it (asked before it), and then the logout waits for the user; where not, the text stays in
    // its copy and the next start shows it again.
    void logoutSavesAndStays_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("interaction"); // what allowsErrorInteraction() answers
        QTest::addColumn<bool>("goesOn"); // false: the logout is cancelled
        QTest::newRow("saved") << false << true << true;
        QTest::newRow("save fails, no interaction allowed") << true << false << true;
        QTest::newRow("save fails, interaction allowed") << true << true << false;
    }

    void logoutSavesAndStays()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, interaction);
        QFETCH(bool, goesOn);
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        if (readOnly)
            QFile::setPermissions(m_folder + "a.lst", QFile::ReadOwner);
        {
            FormRig rig;
            rig.create();
            EditorWindow &form = rig.editor();
            form.show();
            QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "x");
            int asked = 0;
            if (readOnly && !interaction)
                QTest::ignoreMessage(QtWarningMsg, "tempoly: File access denied.");
            const bool answer = form.commitSession([&] {
                ++asked;
                // Asked before any box.
                return rig.dialogs.shown.isEmpty() && interaction;
            });
            QCOMPARE(answer, goesOn);
            QCOMPARE(asked, readOnly ? 1 : 0);
            QCOMPARE(rig.dialogs.errors(),
                readOnly && interaction ? QStringList { QStringLiteral("File access denied.") }
                                        : QStringList());
            QCOMPARE(get(taskPath("a")), QByteArray(readOnly ? "1\r\na\r\n" : "x1\r\na\r\n\r\n"));
            QCOMPARE(hasCopy(rig, taskPath("a")), readOnly);
            QVERIFY(QFile::exists(m_folder + "Tempoly.ini"));
            // The session may yet go on: the editor is still there.
            QVERIFY(form.isVisible());
            QVERIFY(!programEnds());
            if (!readOnly)
                return;
            // The end of the session itself: no box now, the copy kept, and the program ends.
            QTest::ignoreMessage(QtWarningMsg, "tempoly: File access denied.");
            form.endSession();
            QVERIFY(programEnds());
            QCOMPARE(rig.dialogs.errors().size(), interaction ? 1 : 0);
        }
        FormRig rig;
        rig.create();
        QCOMPARE(
            control<QPlainTextEdit>(*rig.form, "Memo1")->toPlainText(), QStringLiteral("x1\na\n"));
        QCOMPARE(control<QLabel>(*rig.form, "StatusPanel")->text(),
            QStringLiteral("已恢复未保存的修改"));
    }

    // The notice of a restored text belongs to its task, and stays until the next edit or change
    // of task: a hint that comes meanwhile shows beside it.
    void restoredNoticeStaysWithItsTask()
    {
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        writeBytes(m_folder + "b.lst", "2\r\nb\r\n");
        {
            FormRig rig;
            rig.create();
            QTest::keyClicks(control<QPlainTextEdit>(*rig.form, "Memo1"), "x");
            QVERIFY(typingSettles(rig));
        }
        const QString notice = QStringLiteral("已恢复未保存的修改");
        const QString hint = QStringLiteral("执行完毕后自动退出本程序");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *status = control<QLabel>(form, "StatusPanel");
        auto *hints = control<QLabel>(form, "HintPanel");
        QCOMPARE(status->text(), notice);
        auto *box = control<QWidget>(form, "CheckBox1");
        QTest::mouseMove(box, box->rect().center());
        QTRY_COMPARE(hints->text(), hint);
        QCOMPARE(status->text(), notice);
        QVERIFY(hints->isVisible());
        QVERIFY(status->geometry().right() < hints->geometry().left());
        // Another task, which has no copy: the notice goes, and the hint takes the panel.
        QVERIFY(control<TabControl>(form, "TabControl1")->selectByUser(1));
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QStringLiteral("2\nb\n"));
        QCOMPARE(status->text(), hint);
        QVERIFY(!hints->isVisible());
        // Back to the first, whose copy the change of task saved: nothing to say.
        QVERIFY(control<TabControl>(form, "TabControl1")->selectByUser(0));
        QVERIFY(status->text() != notice);
    }

    void restoredNoticeGoesWithTheNextEdit()
    {
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        {
            FormRig rig;
            rig.create();
            QTest::keyClicks(control<QPlainTextEdit>(*rig.form, "Memo1"), "x");
            QVERIFY(typingSettles(rig));
        }
        FormRig rig;
        rig.create();
        auto *status = control<QLabel>(*rig.form, "StatusPanel");
        QCOMPARE(status->text(), QStringLiteral("已恢复未保存的修改"));
        QTest::keyClicks(control<QPlainTextEdit>(*rig.form, "Memo1"), "y");
        QCOMPARE(status->text(), QString());
    }

    // A copy that cannot be written (a full disk) takes the copy before it along, which would
    // come back as the latest text; it is said once.
    void fullDiskTakesTheOlderCopyAlong()
    {
        TEMPOLY_NEED_ROOT(true, "needs root to mount a small tmpfs");
        const QByteArray disk = scratchFolder() + "small-disk";
        QCOMPARE(FileSystem::createFolders(disk), 0);
        QCOMPARE(::mount("tmpfs", disk.constData(), "tmpfs", 0, "size=64k,mode=0700"), 0);
        const auto unmount = qScopeGuard([&] { ::umount(disk.constData()); });
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        const QByteArray path = taskPath("a");
        {
            FormRig rig;
            rig.recovery = RecoveryCopies(disk + "/tempoly");
            rig.create();
            auto *memo = control<QPlainTextEdit>(*rig.form, "Memo1");
            QTest::keyClicks(memo, "x");
            QVERIFY(typingSettles(rig));
            QCOMPARE(copyText(rig, path), QByteArray("x1\r\na\r\n"));
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression("^tempoly: the copies of unsaved text cannot be written: "
                                   ".*small-disk/tempoly/: No space left on device$"));
            QTest::failOnWarning(QRegularExpression("copies"));
            memo->insertPlainText(QString(100'000, u'y'));
            QVERIFY(typingSettles(rig));
            QVERIFY(!hasCopy(rig, path));
            QTest::keyClicks(memo, "z");
            QVERIFY(typingSettles(rig));
            QVERIFY(!hasCopy(rig, path));
        }
        FormRig rig;
        rig.recovery = RecoveryCopies(disk + "/tempoly");
        rig.create();
        QCOMPARE(
            control<QPlainTextEdit>(*rig.form, "Memo1")->toPlainText(), QStringLiteral("1\na\n"));
    }
};

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
