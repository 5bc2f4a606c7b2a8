// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/launchlog.h"
#include "support/need.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The built program as its users meet it: started with a task file whose targets are small
// programs that write down when they ran. Under a display (xvfb-run) it opens its real window.
class TestBlackBox : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_program; // the executable, copied into a program folder of its own
    LaunchLog m_log { m_dir.path() };

    // Whether xdotool can look at the display's windows.
    static bool canSeeWindows()
    {
        return !qEnvironmentVariableIsEmpty("DISPLAY")
            && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }

    // Whether the process has a window on the screen (mapped and viewable).
    static bool showsAWindow(qint64 pid)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(pid) });
        xdotool.waitForFinished(20'000);
        return !xdotool.readAllStandardOutput().trimmed().isEmpty();
    }

    // The program on the display where there is one, offscreen otherwise.
    static QProcessEnvironment programEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
            env.contains(QStringLiteral("DISPLAY")) ? QStringLiteral("xcb")
                                                    : QStringLiteral("offscreen"));
        return env;
    }

    // Runs the program on a task file and answers when it ended (ms since the epoch). When
    // windowSeen is given, looks for a window of the program all through the run.
    qint64 runToEnd(const QString &taskPath, bool *windowSeen = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(programEnvironment());
        process.setProgram(m_program);
        process.setArguments({ taskPath });
        process.start();
        if (windowSeen) {
            *windowSeen = false;
            QElapsedTimer running;
            running.start();
            // A look every 200 ms, which finds a window that stays up for the run, and stops once
            // one was seen: xdotool must not slow down the run it is looking at.
            while (process.state() != QProcess::NotRunning && running.elapsed() < 30'000) {
                if (!*windowSeen)
                    *windowSeen = showsAWindow(process.processId());
                process.waitForFinished(200);
            }
        }
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(30'000)) {
            process.kill();
            process.waitForFinished();
            qWarning("the program did not end");
            return -1;
        }
        const qint64 end = LaunchLog::nowMs();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qWarning() << "exit" << process.exitStatus() << process.exitCode()
                       << process.readAllStandardError();
            return -1;
        }
        return end;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString built = qEnvironmentVariable("TEMPOLY_EXE");
        QVERIFY2(QFile::exists(built), "TEMPOLY_EXE names no program");
        QDir(m_dir.path()).mkpath(QStringLiteral("program folder"));
        m_program = m_dir.filePath(QStringLiteral("program folder/tempoly"));
        QVERIFY(QFile::copy(built, m_program));
    }

    void init()
    {
        m_log.clear();
        QFile::remove(m_dir.filePath(QStringLiteral("program folder/Tempoly.ini")));
    }

    void runsInOrderAndEnds_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("window");
        QTest::newRow("interrupt window shown") << QByteArray() << true;
        QTest::newRow("interrupt window hidden, auto-exit off")
            << QByteArray("[Set]\nDisp=0\nClose=0\n") << false;
    }

    void runsInOrderAndEnds()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, window);
        if (!settings.isEmpty()) {
            QFile ini(m_dir.filePath(QStringLiteral("program folder/Tempoly.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(settings);
        }
        const QString a = m_log.stub(QStringLiteral("a")), b = m_log.stub(QStringLiteral("b")),
                      c = m_log.stub(QStringLiteral("c"));
        QDir().mkpath(m_dir.filePath(QStringLiteral("my tasks")));
        const QString taskPath = m_dir.filePath(QStringLiteral("my tasks/three items.lst"));
        QFile task(taskPath);
        QVERIFY(task.open(QIODevice::WriteOnly));
        task.write(
            "1\r\n" + a.toUtf8() + "\r\n0\r\n" + b.toUtf8() + "\r\n5\r\n" + c.toUtf8() + "\r\n");
        task.close();

        const bool looks = canSeeWindows();
        bool windowSeen = false;
        const qint64 ended = runToEnd(taskPath, looks ? &windowSeen : nullptr);
        QVERIFY(ended > 0);
        // The last stub may still be writing when the program has ended.
        QTRY_COMPARE(m_log.launches().size(), 3);
        const QList<LaunchLog::Launch> got = m_log.launches();
        QCOMPARE(got[0].name, QStringLiteral("a"));
        QCOMPARE(got[1].name, QStringLiteral("b"));
        QCOMPARE(got[2].name, QStringLiteral("c"));
        // The gaps are 1 s (a later delay of 0) and 5 s. The bounds are half a second or more
        // away from them, and as far from the gaps a wrong rule would give (10 ms or none for
        // the 0, 1 s or 6 s for the 5): a busy machine starting the stubs late does not fail them.
        const qint64 ab = got[1].atMs - got[0].atMs, bc = got[2].atMs - got[1].atMs;
        QVERIFY2(ab > 500 && ab < 1800, qPrintable(QStringLiteral("a to b: %1 ms").arg(ab)));
        QVERIFY2(bc > 4300 && bc < 5800, qPrintable(QStringLiteral("b to c: %1 ms").arg(bc)));
        // The program ends after the last launch without waiting another period of the timer
        // (5 s here). A sanitized build shutting down beside another suite has been seen to take
        // 2.7 s; the bound sits between that and the period.
        QVERIFY2(ended - got[2].atMs < 4000,
            qPrintable(QStringLiteral("ended %1 ms after c").arg(ended - got[2].atMs)));
        TEMPOLY_NEED(looks, "needs a display (xvfb-run) and xdotool to see the interrupt window");
        QCOMPARE(windowSeen, window);
    }

    void signalEndsTheRunAsClosingItsWindowDoes_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("interrupt window shown") << QByteArray();
        QTest::newRow("interrupt window hidden") << QByteArray("[Set]\r\nDisp=0\r\n");
    }

    void signalEndsTheRunAsClosingItsWindowDoes()
    {
        QFETCH(QByteArray, settings);
        const QString ini = m_dir.filePath(QStringLiteral("program folder/Tempoly.ini"));
        if (!settings.isEmpty()) {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings);
        }
        const QString taskPath = m_dir.filePath(QStringLiteral("two items.lst"));
        QFile task(taskPath);
        QVERIFY(task.open(QIODevice::WriteOnly));
        task.write("0\r\n" + m_log.stub(QStringLiteral("a")).toUtf8() + "\r\n60\r\n"
            + m_log.stub(QStringLiteral("b")).toUtf8() + "\r\n");
        task.close();

        QProcess process;
        process.setProcessEnvironment(programEnvironment());
        process.start(m_program, { taskPath });
        QVERIFY(process.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(m_log.launches().size(), 1, 20'000);
        // A logout or shutdown: the run stops and the program ends, as when the user closes the
        // interrupt window, a minute before the second item.
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY(process.waitForFinished(20'000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(m_log.launches().size(), 1);
        // A task file's run writes no settings.
        QFile written(ini);
        QCOMPARE(written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray(), settings);
    }
};

QTEST_GUILESS_MAIN(TestBlackBox)
#include "tst_blackbox.moc"
