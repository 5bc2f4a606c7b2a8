// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <list>
#include <memory>
#include <optional>

// Real desktops for the black-box tests: an X display as xdotool, xprop and xwininfo see it, a
// window manager on it, and GNOME's compositor run headless. Every process started here ends
// with the object that started it.

// Whether every one of the programs is on PATH.
bool haveTools(const QStringList &programs);

// An X display, reached with the environment given (DISPLAY, XAUTHORITY).
class X11Display
{
public:
    explicit X11Display(const QProcessEnvironment &environment)
        : m_environment(environment)
    { }

    const QProcessEnvironment &environment() const { return m_environment; }

    // The standard output of a tool run against the display, trimmed.
    QByteArray tool(const QString &program, const QStringList &arguments) const;

    // The top-level windows of the process pid whose name matches the regular expression.
    QList<quint32> windows(qint64 pid, const QString &name) const;
    // The windows that the window manager manages, from the bottom of the stack to the top.
    QList<quint32> stacking() const;
    quint32 activeWindow() const;
    // The atoms of a window's property, such as _NET_WM_STATE.
    QByteArrayList atoms(quint32 window, const char *property) const;
    // The window's place on the screen and its size, its frame left out.
    QRect geometry(quint32 window) const;
    // The frame's borders around the window (_NET_FRAME_EXTENTS), or nothing while the window
    // manager has set none.
    std::optional<QMargins> frameExtents(quint32 window) const;
    // Whether a window manager has announced itself on the root window.
    bool hasWindowManager() const;
    // The process that owns a window (_NET_WM_PID): 0 when the window does not say, -1 when
    // there is no such window (any more).
    qint64 windowPid(quint32 window) const;

private:
    QProcessEnvironment m_environment;
};

// The built program (TEMPOLY_EXE) on an X display, as a desktop starts it: a copy in a program
// folder of its own below a temporary folder, which holds its tasks as well, and its starts,
// which end at endAll() or with the rig.
class DesktopRig
{
public:
    // Every start gets the test's own environment with extra's variables (a desktop's name, say).
    explicit DesktopRig(
        const X11Display &display, const QProcessEnvironment &extra = QProcessEnvironment());
    ~DesktopRig() { endAll(); }

    // Makes the program folder and the runtime folder and copies the program in; a test function
    // that calls it fails when that cannot be done.
    void prepare();
    // The temporary folder, the program folder's parent.
    QString folder() const { return m_dir.path(); }

    // Starts the copy on the display, with these arguments.
    QProcess &start(const QStringList &arguments);
    // A process of the test's own, not started yet, that ends with the starts.
    QProcess &newProcess() { return m_started.emplace_back(); }
    // Kills what was started.
    void endAll();

    // The process's window of that name once the window manager manages it, or 0.
    quint32 managedWindow(const QProcess &process, const QString &name) const;
    // Writes a task file into the folder and answers its path.
    QString task(const QString &name, const QByteArray &text) const;

private:
    X11Display m_display;
    QProcessEnvironment m_extra;
    QTemporaryDir m_dir;
    QString m_program;
    std::list<QProcess> m_started;
};

// openbox on a display, unless a window manager is there already.
class Openbox
{
public:
    ~Openbox();
    // Starts it and waits until it manages the screen; false when it did not come up.
    bool start(const X11Display &display);

private:
    QProcess m_process;
};

// kwin_x11, KDE Plasma's window manager, on a display, unless a window manager is there already.
// It runs without compositing and without a session bus, so it starts no KDE services that would
// outlive it.
class KWin
{
public:
    ~KWin();
    // Starts it and waits until it manages the screen; false when it did not come up.
    bool start(const X11Display &display);

private:
    QProcess m_process;
};

// mutter --headless, GNOME's compositor, with a virtual monitor of 1280 x 1024, XWayland and a
// session bus of its own, in a runtime folder of its own.
class GnomeCompositor
{
public:
    ~GnomeCompositor();

    // Starts it and waits until its Wayland and X11 displays take clients; false, with the
    // reason in error(), when it did not come up.
    bool start();
    QString error() const { return m_error; }

    // The environment of a program in the Wayland session, XWayland included or not.
    QProcessEnvironment sessionEnvironment(bool withXWayland) const;
    X11Display xwayland() const { return X11Display(sessionEnvironment(true)); }

    // Holds keys down in order and lets them go in reverse, as from a keyboard (X keysyms, such
    // as 0xffe9 for Alt_L), through the compositor's remote desktop interface; false when it
    // refused them.
    bool pressChord(const QList<quint32> &keysyms);

private:
    void stop();

    QTemporaryDir m_runtime;
    QProcess m_bus;
    QProcess m_mutter;
    QString m_busAddress;
    QString m_x11Display;
    QString m_xauthority;
    QString m_error;
    std::unique_ptr<QDBusConnection> m_connection;
    QString m_remoteSession;
};
