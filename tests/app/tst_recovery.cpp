#include "support/formrig.h"

#include "app/tabcontrol.h"
#include "platform/fileio.h"
#include "platform/filesystem.h"
#include "storage/recoverycopies.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <utime.h>

// What was typed and not saved yet outlives a crash: a copy of it a second after the typing
// stops, gone again at every save, shown again at the next start.
class TestRecovery : public QObject
{
    Q_OBJECT

    QString m_folder;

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
    // The editor's wait for the typing to stop: one second, once, counted again at each key.
    static QTimer *recoveryDelay(const QWidget &form)
    {
        auto *delay = form.findChild<QTimer *>(QStringLiteral("recoveryDelay"));
        return delay && delay->interval() == 1000 && delay->isSingleShot() ? delay : nullptr;
    }
    // The editor does now what it does a second after the typing stopped, and this waits until
    // it has: the second is checked, not waited out.
    static bool elapse(QTimer &delay)
    {
        QSignalSpy fired(&delay, &QTimer::timeout);
        delay.start(0);
        const bool done = fired.wait(10'000);
        delay.setInterval(1000);
        return done && !delay.isActive();
    }
    static bool typingSettles(const QWidget &form)
    {
        QTimer *delay = recoveryDelay(form);
        return delay && delay->isActive() && elapse(*delay);
    }
    // Sets a file's change time some seconds into the past.
    static void age(const QByteArray &path, int seconds)
    {
        const time_t then = time(nullptr) - seconds;
        const utimbuf times { then, then };
        QCOMPARE(::utime(path.constData(), &times), 0);
    }

private slots:
    void init()
    {
        m_folder = cleanTaskFolder();
        emptyFolder(recoveryFolder());
    }

    void copyFollowsTheTyping()
    {
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "x");
        // Not at every key: once the typing stops.
        QVERIFY(!hasCopy(rig, taskPath("a")));
        QVERIFY(typingSettles(form));
        // The bytes a save would write, the file as it was.
        QCOMPARE(get(rig.recovery.copyPath(taskPath("a"))), QByteArray("x1\r\na\r\n"));
        QCOMPARE(readBytes(m_folder + "a.lst"), QByteArray("1\r\na\r\n"));
        // More typing, a newer copy.
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "y");
        QVERIFY(typingSettles(form));
        QCOMPARE(get(rig.recovery.copyPath(taskPath("a"))), QByteArray("xy1\r\na\r\n"));
        // Back to the file's text: no copy.
        QTest::keyClick(control<QPlainTextEdit>(form, "Memo1"), Qt::Key_Backspace);
        QTest::keyClick(control<QPlainTextEdit>(form, "Memo1"), Qt::Key_Backspace);
        QVERIFY(typingSettles(form));
        QVERIFY(!hasCopy(rig, taskPath("a")));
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
        QVERIFY(typingSettles(form));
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
        QTimer *delay = recoveryDelay(form);
        QVERIFY(delay);
        if (delay->isActive())
            QVERIFY(elapse(*delay));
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
        QVERIFY(typingSettles(form));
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
            QVERIFY(typingSettles(*rig.form));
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

    void copyOlderThanItsFileIsDropped()
    {
        const QByteArray path = taskPath("a");
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        age(path, 60);
        {
            FormRig rig;
            rig.create();
            QTest::keyClicks(control<QPlainTextEdit>(*rig.form, "Memo1"), "x");
            QVERIFY(typingSettles(*rig.form));
        }
        // The file was written since, by another program: its text wins.
        writeBytes(m_folder + "a.lst", "2\r\nnewer\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QCOMPARE(
            control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QStringLiteral("2\nnewer\n"));
        QVERIFY(control<QLabel>(form, "StatusPanel")->text().isEmpty());
        QVERIFY(!hasCopy(rig, path));
    }

    void copiesOfTheSameTaskNameInTwoFolders()
    {
        const RecoveryCopies copies(recoveryFolder());
        QDir(m_folder).mkpath(QStringLiteral("other"));
        const QByteArray here = taskPath("a");
        const QByteArray there = testTaskFolder().path() + "other/a.lst";
        put(here, "1\r\na\r\n");
        put(there, "1\r\na\r\n");
        age(here, 60);
        age(there, 60);
        QVERIFY(copies.keep(here, "here"));
        QVERIFY(copies.keep(there, "there"));
        QCOMPARE(copies.newerCopy(here), std::optional<QByteArray>("here"));
        QCOMPARE(copies.newerCopy(there), std::optional<QByteArray>("there"));
    }

    void unwritableStateFolderCostsOnlyTheCopy()
    {
        writeBytes(m_folder + "a.lst", "1\r\na\r\n");
        // A file where the state folder should be: no user, root included, can make it.
        const QByteArray blocked = scratchFolder() + "state-is-a-file";
        writeBytes(QFile::decodeName(blocked), "");
        FormRig rig;
        rig.recovery = RecoveryCopies(blocked + "/tempoly");
        rig.create();
        EditorWindow &form = rig.editor();
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "x");
        QVERIFY(typingSettles(form));
        QVERIFY(!hasCopy(rig, taskPath("a")));
        QVERIFY(rig.dialogs.shown.isEmpty());
        // The editor goes on as ever.
        QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "y");
        control<QPushButton>(form, "Button2")->click();
        QVERIFY(rig.dialogs.shown.isEmpty());
        QCOMPARE(readBytes(m_folder + "a.lst"), QByteArray("xy1\r\na\r\n\r\n"));
    }
};

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
