// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop.h"
#include "support/need.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The built editor under a real display and window manager, driven through the keyboard as a
// user would: add a task, write it, switch tabs, run it and leave. Needs a display (xvfb-run)
// and xdotool.
class TestEditorBlackBox : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    Openbox m_windowManager;

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    static QByteArray xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(20'000);
        return process.readAllStandardOutput().trimmed();
    }
    static void keys(const QStringList &keys)
    {
        for (const QString &key : keys)
            xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key });
    }
    // Starts the editor with the copies of unsaved text in stateHome, waits for its window and
    // makes it the active one; answers the window's id, or nothing.
    QByteArray startEditor(QProcess &program, const QString &stateHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
        program.setProcessEnvironment(env);
        program.start(m_folder + "/tempoly", {});
        if (!program.waitForStarted())
            return {};
        const QByteArray window
            = xdotool({ "search", "--sync", "--onlyvisible", "--name", "^Tempoly v1.22$" })
                  .split('\n')
                  .first();
        if (!window.isEmpty())
            xdotool({ "windowactivate", "--sync", QString::fromUtf8(window) });
        return window;
    }
    // From Run, where the focus starts, to the automatic start's box, which a press unticks, and
    // on to the editor's text.
    static void untickTheAutomaticStartOnTheWayToTheText()
    {
        keys({ "Tab", "Tab", "Tab", "Tab", "space" });
        for (int i = 0; i < 5; ++i)
            keys({ "Tab" });
    }

private slots:
    void initTestCase()
    {
        TEMPOLY_NEED(
            !qEnvironmentVariableIsEmpty("DISPLAY"), "needs a display: run under xvfb-run");
        TEMPOLY_NEED(haveTools({ QStringLiteral("xdotool") }), "needs xdotool");
        // Run by hand, the editor may go without a window manager; the focus then stays where
        // the keys put it.
        if (haveCheckTool(QStringLiteral("openbox")))
            QVERIFY(m_windowManager.start(X11Display(QProcessEnvironment::systemEnvironment())));
        else if (strictTestRun())
            return;
        m_folder = m_dir.filePath(QStringLiteral("program"));
        QDir().mkpath(m_folder);
        QVERIFY(QFile::copy(qEnvironmentVariable("TEMPOLY_EXE"), m_folder + "/tempoly"));
    }

    void addWriteSwitchRunAndLeave()
    {
        const QString log = m_dir.filePath(QStringLiteral("ran.log"));
        const QString stub = m_dir.filePath(QStringLiteral("stub"));
        write(stub, "#!/bin/sh\necho ran >> '" + log.toUtf8() + "'\n");
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(m_folder + "/a.lst", "5\r\nfoo\r\n");
        write(m_folder + "/Tempoly.ini", "[Set]\r\nMin=0\r\nClose=0\r\n");

        QTemporaryDir state;
        QVERIFY(state.isValid());
        QProcess program;
        const QByteArray window = startEditor(program, state.path());
        QVERIFY(!window.isEmpty());

        // Ctrl+J: the save dialog opens in the program's folder; a name without extension.
        keys({ "ctrl+j" });
        QTRY_VERIFY_WITH_TIMEOUT(xdotool({ "getactivewindow" }) != window, 10'000);
        xdotool({ "type", "--delay", "20", "new" });
        keys({ "Return" });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_folder + "/new.lst"), 10'000);
        QCOMPARE(read(m_folder + "/new.lst"), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({ "getactivewindow" }), window, 10'000);

        // Tab through to the editor and write the task.
        for (int i = 0; i < 9; ++i)
            keys({ "Tab" });
        xdotool({ "type", "--delay", "10", "0" });
        keys({ "Return" });
        xdotool({ "type", "--delay", "10", stub });

        // Shift+Tab to the tabs, then to the other task: the new task is saved.
        keys({ "shift+Tab", "Left" });
        QTRY_COMPARE_WITH_TIMEOUT(
            read(m_folder + "/new.lst"), "0\r\n" + stub.toUtf8() + "\r\n", 10'000);
        // The task selected before was not edited: adding left its file as it was.
        QCOMPARE(read(m_folder + "/a.lst"), QByteArray("5\r\nfoo\r\n"));

        // Back to the new task and run it.
        keys({ "Right", "ctrl+r" });
        QTRY_COMPARE_WITH_TIMEOUT(read(log), QByteArray("ran\n"), 10'000);

        // Leave with Ctrl+Q: the settings are saved, and the task, whose text was not edited
        // since it was loaded back, is left as it was.
        keys({ "ctrl+q" });
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(read(m_folder + "/new.lst"), "0\r\n" + stub.toUtf8() + "\r\n");
        const QByteArray settings = read(m_folder + "/Tempoly.ini");
        QVERIFY2(settings.contains("Last=new\r\n"), settings.constData());
        QVERIFY(settings.contains("Close=0\r\n"));
    }

    void endOfSessionKeepsTextAndOptions_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM (logout, shutdown)") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    }

    void endOfSessionKeepsTextAndOptions()
    {
        QFETCH(int, signal);
        QFile::remove(m_folder + "/new.lst");
        write(m_folder + "/a.lst", "5\r\nfoo\r\n");
        // An automatic start far off, so that the run does not start while the test types.
        write(m_folder + "/Tempoly.ini", "[Set]\r\nLast=a\r\nOnTime=1\r\nTime=999\r\n");
        QTemporaryDir state;
        QVERIFY(state.isValid());
        const QString copies = state.filePath(QStringLiteral("tempoly"));

        QProcess program;
        const QByteArray window = startEditor(program, state.path());
        QVERIFY(!window.isEmpty());

        // From Run to the automatic start's box, which is unticked; on to the editor, where
        // a digit goes in front of the first line.
        untickTheAutomaticStartOnTheWayToTheText();
        keys({ "ctrl+Home" });
        xdotool({ "type", "--delay", "10", "9" });
        // The editor has the text once it keeps a copy of it.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(copies).isEmpty(QDir::Files), 10'000);

        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(read(m_folder + "/a.lst"), QByteArray("95\r\nfoo\r\n\r\n"));
        const QByteArray settings = read(m_folder + "/Tempoly.ini");
        QVERIFY2(settings.contains("OnTime=0\r\n"), settings.constData());
        QVERIFY(settings.contains("Last=a\r\n"));
        // Saved: the copy has gone.
        QVERIFY(QDir(copies).isEmpty(QDir::Files));
    }

    // Under X11's key bindings the text editor takes Ctrl+K for "delete to the end of the line";
    // in the editor the menu's Check must come first. During a run, Ctrl+N starts the waiting
    // item at once.
    void checkAndNextItemFromTheKeyboard()
    {
        QFile::remove(m_folder + "/new.lst");
        const QString log = m_dir.filePath(QStringLiteral("items.log"));
        QFile::remove(log);
        QByteArray task;
        for (const char *name : { "first", "second" }) {
            const QString stub = m_dir.filePath(QLatin1StringView(name));
            write(stub, "#!/bin/sh\necho " + QByteArray(name) + " >> '" + log.toUtf8() + "'\n");
            QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            task += QByteArray(task.isEmpty() ? "0" : "600") + "\r\n" + stub.toUtf8() + "\r\n";
        }
        write(m_folder + "/a.lst", task);
        write(m_folder + "/Tempoly.ini",
            "[Set]\r\nLast=a\r\nMin=0\r\nClose=0\r\nOnTime=1\r\nTime=999\r\n");
        QTemporaryDir state;
        QVERIFY(state.isValid());

        QProcess program;
        const QByteArray window = startEditor(program, state.path());
        QVERIFY(!window.isEmpty());

        // The automatic start unticked on the way, then at the start of the editor's text,
        // Ctrl+K.
        untickTheAutomaticStartOnTheWayToTheText();
        keys({ "ctrl+Home", "ctrl+k" });
        const QStringList dialog { "search", "--onlyvisible", "--name", "^检查任务$" };
        QTRY_VERIFY_WITH_TIMEOUT(!xdotool(dialog).isEmpty(), 10'000);
        keys({ "Escape" });
        QTRY_VERIFY_WITH_TIMEOUT(xdotool(dialog).isEmpty(), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({ "getactivewindow" }), window, 10'000);
        // Back in the editor, whose first line Ctrl+K left whole: a 9 in front makes it 90.
        xdotool({ "type", "--delay", "10", "9" });

        // The run saves the task (the editor ends its text with a line break, read as an empty
        // last line) and waits 90 s for the first item, ten minutes for the second:
        // each comes on Ctrl+N.
        keys({ "ctrl+r" });
        QTRY_COMPARE_WITH_TIMEOUT(read(m_folder + "/a.lst"), "9" + task + "\r\n", 10'000);
        keys({ "ctrl+n" });
        QTRY_COMPARE_WITH_TIMEOUT(read(log), QByteArray("first\n"), 10'000);
        keys({ "ctrl+n" });
        QTRY_COMPARE_WITH_TIMEOUT(read(log), QByteArray("first\nsecond\n"), 10'000);

        keys({ "ctrl+q" });
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(read(m_folder + "/a.lst"), "9" + task + "\r\n");
    }
};

QTEST_GUILESS_MAIN(TestEditorBlackBox)
#include "tst_editorblackbox.moc"
