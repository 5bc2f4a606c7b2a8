// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop.h"
#include "support/launchlog.h"
#include "support/need.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The built program in a GNOME session on Wayland, with qt6-wayland installed so that Qt could
// take native Wayland: GNOME's compositor runs headless, with XWayland or without it.
class TestGnomeSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_program;
    GnomeCompositor m_compositor;
    LaunchLog m_log { m_dir.path() };

    QString taskFile(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("my task.lst"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write the task");
        return path;
    }

    static void finish(QProcess &process)
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

private slots:
    void initTestCase()
    {
        TEMPOLY_NEED(haveTools({ "mutter", "dbus-daemon", "xdotool", "xprop", "xwininfo", "xev" }),
            "needs mutter, dbus-daemon, xdotool, x11-utils");
        TEMPOLY_NEED(QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                         + QStringLiteral("/platforms/libqwayland-generic.so")),
            "needs qt6-wayland");
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("program"));
        m_program = m_dir.filePath(QStringLiteral("program/tempoly"));
        QVERIFY(QFile::copy(qEnvironmentVariable("TEMPOLY_EXE"), m_program));
        QVERIFY2(m_compositor.start(), qPrintable(m_compositor.error()));
    }

    void init() { m_log.clear(); }

    void interruptWindowOnXWayland()
    {
        const QString a = m_log.stub(QStringLiteral("a")), b = m_log.stub(QStringLiteral("b"));
        QProcess program;
        program.setProcessEnvironment(m_compositor.sessionEnvironment(true));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The run outlasts the looks at its window below, however slowly xev comes up (once it
        // has ended, its window is gone from the stack, and xev's is on top): it is closed after
        // them.
        program.start(
            m_program, { taskFile("0\r\n" + a.toUtf8() + "\r\n600\r\n" + b.toUtf8() + "\r\n") });
        QVERIFY(program.waitForStarted());
        const auto cleanup = qScopeGuard([&] { finish(program); });

        // An X11 window on the XWayland display, once GNOME's compositor manages it.
        const X11Display x11 = m_compositor.xwayland();
        const qint64 pid = program.processId();
        const auto managedWindow = [&]() -> quint32 {
            const QList<quint32> found = x11.windows(pid, QStringLiteral("正在运行任务"));
            return found.size() == 1 && x11.stacking().contains(found.first()) ? found.first() : 0;
        };
        quint32 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (window = managedWindow()) != 0 || program.state() == QProcess::NotRunning, 20'000);
        QVERIFY2(window != 0, "no window on the XWayland display");

        // Another window that comes later and takes the focus stays below it.
        QProcess other;
        other.setProcessEnvironment(x11.environment());
        other.start(QStringLiteral("xev"), { QStringLiteral("-name"), QStringLiteral("other") });
        const auto endOther = qScopeGuard([&] { finish(other); });
        QTRY_VERIFY_WITH_TIMEOUT(
            x11.activeWindow() != window && x11.stacking().contains(x11.activeWindow()), 20'000);
        const QList<quint32> stack = x11.stacking();
        QVERIFY2(
            program.state() == QProcess::Running && !m_log.names().contains(QStringLiteral("b")),
            "the run ended before its window was looked at");
        QCOMPARE(stack.last(), window);
        const QByteArrayList state = x11.atoms(window, "_NET_WM_STATE");
        QVERIFY2(state.contains("_NET_WM_STATE_ABOVE"), state.join(' ').constData());
        QVERIFY2(state.contains("_NET_WM_STATE_SKIP_TASKBAR"), state.join(' ').constData());

        // In the corner, below GNOME's frame (its client was at 0,35 or 10,78 when measured).
        const QRect geometry = x11.geometry(window);
        QCOMPARE(geometry.width(), 222);
        QVERIFY2(geometry.x() >= 0 && geometry.x() < 64 && geometry.y() >= 0 && geometry.y() < 128,
            qPrintable(QStringLiteral("client at %1,%2").arg(geometry.x()).arg(geometry.y())));
        finish(other);

        // Alt+F4 on the window, made active, closes it: that ends the run and the program.
        x11.tool(QStringLiteral("xdotool"),
            { QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                QString::number(window) });
        const quint32 altL = 0xffe9, f4 = 0xffc1;
        for (int attempt = 0; attempt < 40 && program.state() != QProcess::NotRunning; ++attempt) {
            QVERIFY(m_compositor.pressChord({ altL, f4 }));
            program.waitForFinished(500);
        }
        QCOMPARE(program.state(), QProcess::NotRunning);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(m_log.names(), QStringList({ "a" }));
        // The choice of X11 was the program's own: what it starts chooses for itself.
        QCOMPARE(m_log.launches().first().seen, QByteArray("<unset>"));
    }

    void nativeWaylandWithoutXWayland()
    {
        const QString a = m_log.stub(QStringLiteral("a")), b = m_log.stub(QStringLiteral("b"));
        QProcess program;
        program.setProcessEnvironment(m_compositor.sessionEnvironment(false));
        program.start(
            m_program, { taskFile("0\r\n" + a.toUtf8() + "\r\n60\r\n" + b.toUtf8() + "\r\n") });
        QVERIFY(program.waitForStarted());
        const auto cleanup = qScopeGuard([&] { finish(program); });

        // The run goes on.
        QTRY_COMPARE_WITH_TIMEOUT(m_log.names(), QStringList { "a" }, 20'000);
        // Alt+F4 closes the focused window, once the compositor has shown it; closing it stops
        // the run and the program.
        const quint32 altL = 0xffe9, f4 = 0xffc1;
        for (int attempt = 0; attempt < 40 && program.state() != QProcess::NotRunning; ++attempt) {
            QVERIFY(m_compositor.pressChord({ altL, f4 }));
            program.waitForFinished(500);
        }
        QCOMPARE(program.state(), QProcess::NotRunning);
        // Nothing failed or warned on the way: standard error holds the item's line alone.
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
            errors.constData());
        QCOMPARE(errors, "tempoly.run: item 1/2: program " + a.toUtf8() + '\n');
        QCOMPARE(m_log.names(), QStringList { "a" });
        QCOMPARE(m_log.launches().first().seen, QByteArray("<unset>"));
    }
};

QTEST_GUILESS_MAIN(TestGnomeSession)
#include "tst_gnomesession.moc"
