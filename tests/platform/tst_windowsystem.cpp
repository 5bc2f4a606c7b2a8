// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/windowsystem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The session's variables, each set only where the row gives it (a null text: unset).
void setSession(QProcessEnvironment &environment, const QString &session, const QString &display,
    const QString &waylandDisplay, const QString &userPlatform)
{
    // The lambda tests isNull, not isEmpty. So "" in a row still sets the variable to an empty
    // value, which the "DISPLAY empty" and "QT_QPA_PLATFORM empty" rows rely on to differ from
    // leaving the variable out.
    const auto set = [&](const char *name, const QString &value) {
        if (!value.isNull())
            environment.insert(QString::fromLatin1(name), value);
    };
    set("XDG_SESSION_TYPE", session);
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", waylandDisplay);
    set("QT_QPA_PLATFORM", userPlatform);
}

// Builds the argv that main would see: a fixed program path as argv[0], then each argument as
// UTF-8 bytes. The functions under test get the same byte lists they would get at startup.
QList<QByteArray> commandLine(const QStringList &arguments)
{
    QList<QByteArray> argv { "/home/me/.local/bin/tempoly" };
    for (const QString &argument : arguments)
        argv.append(argument.toUtf8());
    return argv;
}

} // namespace

// The window system chosen for each kind of session.
class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    // Each row sets the session variables and the arguments after argv[0], and gives the expected
    // platform list. An empty "chosen" means qtPlatformFor must return no value at all.
    void choice_data()
    {
        // A null string leaves the variable out of the environment.
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("userPlatform");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("chosen"); // empty: left to Qt

        // A default-constructed QString is null, so setSession leaves that variable out. A ""
        // literal is empty but not null.
        const QString none;
        const QStringList task { QStringLiteral("/home/me/a.lst") };
        // Across the rows this is expected only when a non-empty DISPLAY sits beside a sign of
        // Wayland (session type wayland or a WAYLAND_DISPLAY), and neither QT_QPA_PLATFORM nor a
        // named -platform option is given.
        const QByteArray x11 = "xcb;wayland";
        QTest::newRow("Wayland with XWayland") << "wayland"
                                               << ":0"
                                               << "wayland-0" << none << task << x11;
        // Without a task argument the choice is the same as with one.
        QTest::newRow("Wayland with XWayland, editor")
            << "wayland"
            << ":0"
            << "wayland-0" << none << QStringList() << x11;
        // With no DISPLAY there is nothing for xcb to reach, so the choice stays with Qt.
        QTest::newRow("Wayland without XWayland")
            << "wayland" << none << "wayland-0" << none << task << QByteArray();
        // A DISPLAY that is set but empty counts the same as none.
        QTest::newRow("Wayland, DISPLAY empty") << "wayland"
                                                << ""
                                                << "wayland-0" << none << task << QByteArray();
        QTest::newRow("Wayland session, default socket") << "wayland"
                                                         << ":0" << none << none << task << x11;
        // No session type is needed: WAYLAND_DISPLAY beside DISPLAY is enough.
        QTest::newRow("Wayland display, no session type") << none << ":1"
                                                          << "wayland-1" << none << task << x11;
        // A session type of x11 does not win over a WAYLAND_DISPLAY that is present.
        QTest::newRow("nested compositor in an X11 session") << "x11"
                                                             << ":0"
                                                             << "wayland-1" << none << task << x11;
        // A plain X11 session gets no choice, as does an X server with no session type.
        QTest::newRow("X11 session") << "x11"
                                     << ":0" << none << none << task << QByteArray();
        QTest::newRow("X server, no session type")
            << none << ":0" << none << none << task << QByteArray();
        QTest::newRow("text console") << "tty" << none << none << none << task << QByteArray();
        // Any non-empty QT_QPA_PLATFORM leaves the choice to Qt, whether it is wayland or
        // offscreen.
        QTest::newRow("QT_QPA_PLATFORM=wayland") << "wayland"
                                                 << ":0"
                                                 << "wayland-0"
                                                 << "wayland" << task << QByteArray();
        QTest::newRow("QT_QPA_PLATFORM=offscreen") << "wayland"
                                                   << ":0"
                                                   << "wayland-0"
                                                   << "offscreen" << task << QByteArray();
        // An empty QT_QPA_PLATFORM counts as unset.
        QTest::newRow("QT_QPA_PLATFORM empty") << "wayland"
                                               << ":0"
                                               << "wayland-0"
                                               << "" << task << x11;
        // A named -platform or --platform option leaves the choice to Qt, whether it comes before
        // or after the task.
        QTest::newRow("-platform wayland")
            << "wayland"
            << ":0"
            << "wayland-0" << none << QStringList { "-platform", "wayland", "/home/me/a.lst" }
            << QByteArray();
        QTest::newRow("--platform wayland after the task")
            << "wayland"
            << ":0"
            << "wayland-0" << none << QStringList { "/home/me/a.lst", "--platform", "wayland" }
            << QByteArray();
        // A trailing -platform with no name does not count. Neither does a bare "platform" without
        // dashes, which is a task name.
        QTest::newRow("-platform without a name")
            << "wayland"
            << ":0"
            << "wayland-0" << none << QStringList { "-platform" } << x11;
        QTest::newRow("task file named platform")
            << "wayland"
            << ":0"
            << "wayland-0" << none << QStringList { "platform", "wayland" } << x11;
    }

    // Both checks are needed: value_or alone could not tell an empty returned array from no value.
    void choice()
    {
        QFETCH(QString, session);
        QFETCH(QString, display);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, userPlatform);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, chosen);

        QProcessEnvironment environment;
        // A default QProcessEnvironment is empty. Building it from scratch keeps the test
        // process's own session variables out of every row.
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/me"));
        setSession(environment, session, display, waylandDisplay, userPlatform);
        const QList<QByteArray> argv = commandLine(arguments);

        // The environment and argv are passed in, so the choice depends only on this row's values.
        const std::optional<QByteArray> platform = WindowSystem::qtPlatformFor(environment, argv);
        QCOMPARE(platform.value_or(QByteArray()), chosen);
        QCOMPARE(platform.has_value(), !chosen.isEmpty());
    }

    // Each row lists the display variables that missingDisplay must report, with an empty list
    // meaning the chosen platform has what it needs. defaultSocket puts a wayland-0 file in the
    // runtime folder.
    void missingDisplay_data()
    {
        // A null string leaves the variable out of the environment.
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("userPlatform");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("defaultSocket"); // "wayland-0" in the runtime folder
        QTest::addColumn<QByteArrayList>("missing");

        const QString none;
        const QStringList task { QStringLiteral("/home/me/a.lst") };
        const QByteArrayList there;
        // The expected order is DISPLAY first, because QCOMPARE on lists compares element by
        // element.
        const QByteArrayList both { "DISPLAY", "WAYLAND_DISPLAY" };
        const QByteArrayList x11 { "DISPLAY" };
        const QByteArrayList wayland { "WAYLAND_DISPLAY" };
        QTest::newRow("nothing set") << none << none << none << none << task << false << both;
        QTest::newRow("DISPLAY empty") << none << "" << none << none << task << false << both;
        QTest::newRow("X server") << none << ":0" << none << none << task << false << there;
        QTest::newRow("Wayland compositor")
            << none << none << "wayland-1" << none << task << false << there;
        // A Wayland session without WAYLAND_DISPLAY counts as reachable only through wayland-0.
        // The same file under a tty session does not count.
        QTest::newRow("Wayland session, default socket")
            << "wayland" << none << none << none << task << true << there;
        QTest::newRow("Wayland session without a socket")
            << "wayland" << none << none << none << task << false << both;
        QTest::newRow("default socket outside a Wayland session")
            << "tty" << none << none << none << task << true << both;
        // Platforms other than xcb and wayland need no display, even with options after a colon.
        QTest::newRow("offscreen needs none")
            << none << none << none << "offscreen" << task << false << there;
        QTest::newRow("vnc with options needs none")
            << none << none << none << "vnc:size=800x600" << task << false << there;
        QTest::newRow("xcb without DISPLAY") << none << none << "wayland-1"
                                             << "xcb" << task << false << x11;
        QTest::newRow("wayland without a compositor")
            << none << ":0" << none << "wayland" << task << false << wayland;
        QTest::newRow("wayland on the default socket")
            << none << none << none << "wayland" << task << true << there;
        // In a list, one entry whose display is present is enough. When no entry's display is
        // present, every needed variable is reported.
        QTest::newRow("xcb;wayland, neither there")
            << none << none << none << "xcb;wayland" << task << false << both;
        QTest::newRow("xcb;wayland, the compositor there")
            << none << none << "wayland-1"
            << "xcb;wayland" << task << false << there;
        QTest::newRow("xcb;offscreen")
            << none << none << none << "xcb;offscreen" << task << false << there;
        // A -platform option wins over QT_QPA_PLATFORM, before or after the task, and its platform
        // decides what is missing.
        QTest::newRow("-platform offscreen over QT_QPA_PLATFORM")
            << none << none << none << "xcb" << QStringList { "-platform", "offscreen", "a.lst" }
            << false << there;
        QTest::newRow("--platform xcb after the task over QT_QPA_PLATFORM")
            << none << none << none << "offscreen" << QStringList { "a.lst", "--platform", "xcb" }
            << false << x11;
    }

    void missingDisplay()
    {
        QFETCH(QString, session);
        QFETCH(QString, display);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, userPlatform);
        QFETCH(QStringList, arguments);
        QFETCH(bool, defaultSocket);
        QFETCH(QByteArrayList, missing);

        // Each row gets its own runtime folder, so a wayland-0 from one row is gone before the
        // next. QTemporaryDir removes the folder when the function ends.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        if (defaultSocket) {
            // Opening for writing creates an empty regular file. The defaultSocket rows expect its
            // presence under that name to be enough.
            QFile socket(runtime.filePath(QStringLiteral("wayland-0")));
            QVERIFY(socket.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment environment;
        // XDG_RUNTIME_DIR points the default-socket lookup at the temporary folder instead of the
        // real session's.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        setSession(environment, session, display, waylandDisplay, userPlatform);
        const QList<QByteArray> argv = commandLine(arguments);
        // The comparison is exact, so extra, missing or reordered names all fail the row.
        QCOMPARE(WindowSystem::missingDisplay(environment, argv), missing);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so the test itself loads no platform
// plugin and needs no display.
QTEST_GUILESS_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
