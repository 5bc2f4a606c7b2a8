// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop.h"
#include "support/launchlog.h"
#include "support/need.h"

#include <QProcess>
#include <QTest>

// The built program under openbox, the window manager of LXDE and LXQt: one editor per task
// folder, task runs beside it, and an interrupt window that openbox lets the user minimise.
// Needs a display (xvfb-run), openbox and the X11 tools.
class TestOpenbox : public QObject
{
    Q_OBJECT

    Openbox m_windowManager;
    X11Display m_x11 { QProcessEnvironment::systemEnvironment() };
    DesktopRig m_rig { m_x11 };
    LaunchLog m_log { m_rig.folder() };

    QProcess &start(const QStringList &arguments) { return m_rig.start(arguments); }
    quint32 editorWindow(const QProcess &process) const
    {
        return m_rig.managedWindow(process, QStringLiteral("^Tempoly v1\\.22$"));
    }

    // Closes a window as its user would, with openbox's Alt+F4.
    void closeWindow(quint32 window) const
    {
        m_x11.tool(QStringLiteral("xdotool"),
            { QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                QString::number(window) });
        m_x11.tool(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("alt+F4") });
    }

    static bool endedWell(QProcess &process)
    {
        return (process.state() == QProcess::NotRunning || process.waitForFinished(30'000))
            && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        TEMPOLY_NEED(
            !qEnvironmentVariableIsEmpty("DISPLAY"), "needs a display: run under xvfb-run");
        TEMPOLY_NEED(haveTools({ "openbox", "xdotool", "xprop", "xwininfo", "xev" }),
            "needs openbox, xdotool and x11-utils");
        m_rig.prepare();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_windowManager.start(m_x11));
    }

    void init() { m_log.clear(); }

    void cleanup() { m_rig.endAll(); }

    void laterEditorStartRaisesTheFirst()
    {
        QProcess &first = start({});
        quint32 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = editorWindow(first)) != 0, 20'000);
        // Minimised, and another window active over it.
        m_x11.tool(QStringLiteral("xdotool"),
            { QStringLiteral("windowminimize"), QString::number(window) });
        QTRY_VERIFY(m_x11.atoms(window, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"));
        QProcess &xev = m_rig.newProcess();
        xev.start(QStringLiteral("xev"), { QStringLiteral("-name"), QStringLiteral("other") });
        QTRY_VERIFY_WITH_TIMEOUT(m_x11.activeWindow() != 0 && m_x11.activeWindow() != window
                && m_x11.stacking().contains(m_x11.activeWindow()),
            20'000);

        // A second start ends at once, while the first editor stays, and it comes to the front.
        QProcess &second = start({});
        QVERIFY(endedWell(second));
        QCOMPARE(first.state(), QProcess::Running);
        QTRY_COMPARE(m_x11.activeWindow(), window);
        QCOMPARE(m_x11.stacking().last(), window);
        QVERIFY(!m_x11.atoms(window, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"));
        QCOMPARE(m_x11
                     .tool(QStringLiteral("xwininfo"),
                         { QStringLiteral("-id"), QString::number(window) })
                     .contains("IsViewable"),
            true);
    }

    void startsAtOnceGiveOneEditor()
    {
        QList<QProcess *> starts;
        for (int i = 0; i < 3; ++i)
            starts.append(&start({}));
        // All but one end; the one left shows the editor.
        const auto running = [&] {
            QList<QProcess *> left;
            for (QProcess *process : std::as_const(starts)) {
                if (process->state() != QProcess::NotRunning)
                    left.append(process);
            }
            return left;
        };
        QTRY_COMPARE_WITH_TIMEOUT(running().size(), 1, 30'000);
        for (QProcess *process : std::as_const(starts)) {
            if (process->state() == QProcess::NotRunning)
                QVERIFY(endedWell(*process));
        }
        QTRY_VERIFY_WITH_TIMEOUT(editorWindow(*running().first()) != 0, 20'000);
        QCOMPARE(running().size(), 1);
    }

    void killedEditorIsTakenOver()
    {
        QProcess &killed = start({});
        QTRY_VERIFY_WITH_TIMEOUT(editorWindow(killed) != 0, 20'000);
        killed.kill();
        QVERIFY(killed.waitForFinished());
        QProcess &next = start({});
        QTRY_VERIFY_WITH_TIMEOUT(editorWindow(next) != 0, 20'000);
        QCOMPARE(next.state(), QProcess::Running);
    }

    void taskRunsBesideAnEditor()
    {
        QProcess &editor = start({});
        QTRY_VERIFY_WITH_TIMEOUT(editorWindow(editor) != 0, 20'000);
        // Two runs at once, beside the editor and beside each other.
        QProcess &one = start({ m_rig.task(QStringLiteral("one.lst"),
            "0\r\n" + m_log.stub(QStringLiteral("a")).toUtf8() + "\r\n") });
        QProcess &two = start({ m_rig.task(QStringLiteral("two.lst"),
            "1\r\n" + m_log.stub(QStringLiteral("b")).toUtf8() + "\r\n") });
        QVERIFY(endedWell(one));
        QVERIFY(endedWell(two));
        // Both ran; in which order is for the machine's load to say, the two programs starting
        // as slowly as it lets them.
        const auto ran = [&] {
            QStringList names = m_log.names();
            names.sort();
            return names;
        };
        QTRY_COMPARE(ran(), QStringList({ "a", "b" }));
        QCOMPARE(editor.state(), QProcess::Running);
    }

    void minimisedInterruptWindowComesBack()
    {
        // The run outlasts the looks at its window, however slowly they go: it is closed after
        // them.
        QProcess &run = start({ m_rig.task(QStringLiteral("run.lst"),
            "0\r\n" + m_log.stub(QStringLiteral("a")).toUtf8() + "\r\n600\r\n"
                + m_log.stub(QStringLiteral("b")).toUtf8() + "\r\n") });
        quint32 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (window = m_rig.managedWindow(run, QStringLiteral("正在运行任务"))) != 0, 20'000);
        const QRect place = m_x11.geometry(window);

        // Whether it was unmapped and mapped again, as xev sees it: xev listens once it reports
        // a property of the window that changed.
        QProcess events;
        events.setProcessEnvironment(m_x11.environment());
        events.start(QStringLiteral("xev"),
            { QStringLiteral("-id"), QString::number(window), QStringLiteral("-event"),
                QStringLiteral("structure"), QStringLiteral("-event"),
                QStringLiteral("property") });
        QVERIFY(events.waitForStarted());
        const auto endEvents = qScopeGuard([&] {
            events.kill();
            events.waitForFinished();
        });
        QByteArray seen;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                m_x11.tool(QStringLiteral("xprop"),
                    { QStringLiteral("-id"), QString::number(window), QStringLiteral("-f"),
                        QStringLiteral("TEMPOLY_TEST"), QStringLiteral("8s"),
                        QStringLiteral("-set"), QStringLiteral("TEMPOLY_TEST"),
                        QStringLiteral("listening") });
                events.waitForReadyRead(100);
                seen += events.readAllStandardOutput();
                return seen.contains("TEMPOLY_TEST");
            }(),
            10'000);

        m_x11.tool(QStringLiteral("xdotool"),
            { QStringLiteral("windowminimize"), QString::number(window) });
        const auto visible = [&] {
            seen += events.readAllStandardOutput();
            const qsizetype unmapped = seen.indexOf("UnmapNotify");
            return unmapped >= 0 && seen.indexOf("MapNotify", unmapped + 1) > 0
                && m_x11
                       .tool(QStringLiteral("xwininfo"),
                           { QStringLiteral("-id"), QString::number(window) })
                       .contains("IsViewable")
                && !m_x11.atoms(window, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN");
        };
        // It comes back by itself; on a loaded machine that has been seen to take more than a
        // second.
        QTRY_VERIFY_WITH_TIMEOUT(visible(), 30'000);
        QCOMPARE(m_x11.geometry(window), place);
        QVERIFY(m_x11.atoms(window, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));

        // The run went on, and closing the window ends it and the program.
        QCOMPARE(run.state(), QProcess::Running);
        QCOMPARE(m_log.names(), QStringList({ "a" }));
        closeWindow(window);
        QVERIFY(endedWell(run));
        QCOMPARE(m_log.names(), QStringList({ "a" }));
    }
};

QTEST_GUILESS_MAIN(TestOpenbox)
#include "tst_openbox.moc"
