// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

// How long a tool or a process that starts may take on a loaded machine.
constexpr int toolTimeoutMs = 20'000;
// The one deadline for waitForLine, for each KWin start attempt and for the GnomeCompositor waits
// on XWayland and the bus name.
constexpr int startTimeoutMs = 30'000;

// Returns at once for a process that is not running. Otherwise it sends terminate, allows 10 s,
// then kills and waits with no limit.
void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Reads the process's output until a line matches pattern or the process ends; answers the
// pattern's first group.
QString waitForLine(QProcess &process, const QRegularExpression &pattern, QByteArray &seen)
{
    // One deadline covers the whole wait. seen gathers all output, so a line split across reads
    // still matches, and callers quote it in their error messages.
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        seen += process.readAll();
        // The whole of seen is matched again on each pass, so an anchored pattern such as ^ still
        // means the start of the output.
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(seen));
        if (match.hasMatch())
            return match.captured(1);
        // The state is checked after matching, so a line written just before the process ended is
        // still found.
        if (process.state() == QProcess::NotRunning)
            return QString();
        // It waits at most one second at a time, so the deadline and the process state are checked
        // again. An expired deadline answers an empty string.
        process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
    return QString();
}

// The service name, also used as the main interface, and the interface of a session object.
constexpr char remoteDesktop[] = "org.gnome.Mutter.RemoteDesktop";
constexpr char remoteSession[] = "org.gnome.Mutter.RemoteDesktop.Session";

// A call to mutter's remote desktop service, and its answer.
QDBusMessage callRemoteDesktop(const QDBusConnection &connection, const QString &path,
    const char *interface, const char *method, const QVariantList &arguments = {})
{
    // Blocks until mutter answers. It returns either the reply or an error message, and callers
    // check its type.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(remoteDesktop), path,
        QString::fromLatin1(interface), QString::fromLatin1(method));
    call.setArguments(arguments);
    return connection.call(call);
}

// Reads the children list of the process's main thread: pids separated by spaces. It answers an
// empty list if the file cannot be opened, for example for pid 0 of a process that never ran.
QList<pid_t> childrenOf(qint64 pid)
{
    QList<pid_t> pids;
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &child : file.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                pids.append(child.trimmed().toInt());
        }
    }
    return pids;
}

} // namespace

// True only if every program is on PATH; an empty list answers true.
bool haveTools(const QStringList &programs)
{
    for (const QString &program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return false;
    }
    return true;
}

// Runs a tool against this display with a limit of toolTimeoutMs. Its trimmed stdout comes back,
// empty if the tool did not start, timed out or printed nothing. Callers read empty as "no
// answer".
QByteArray X11Display::tool(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(program, arguments);
    if (!process.waitForFinished(toolTimeoutMs))
        end(process);
    return process.readAllStandardOutput().trimmed();
}

// xdotool prints one decimal window id per line; no match gives an empty list.
QList<quint32> X11Display::windows(qint64 pid, const QString &name) const
{
    QList<quint32> list;
    const QByteArray found = tool(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
            QString::number(pid), QStringLiteral("--name"), name });
    for (const QByteArray &id : found.split('\n')) {
        if (!id.isEmpty())
            list.append(id.toUInt());
    }
    return list;
}

// Ids are read as hex after the '#'. For the sample line that gives {0x800006, 0xa00001}. An empty
// or unset answer has no '#' and gives an empty list.
QList<quint32> X11Display::stacking() const
{
    QList<quint32> list;
    const QByteArray line = tool(QStringLiteral("xprop"),
        { QStringLiteral("-root"), QStringLiteral("-notype"),
            QStringLiteral("_NET_CLIENT_LIST_STACKING") });
    // "_NET_CLIENT_LIST_STACKING: window id # 0x800006, 0xa00001"
    const qsizetype hash = line.indexOf('#');
    if (hash < 0)
        return list;
    for (const QByteArray &id : line.mid(hash + 1).split(','))
        list.append(id.trimmed().toUInt(nullptr, 16));
    return list;
}

// Answers 0 when the property or the answer is missing.
quint32 X11Display::activeWindow() const
{
    const QByteArray line = tool(QStringLiteral("xprop"),
        { QStringLiteral("-root"), QStringLiteral("-notype"),
            QStringLiteral("_NET_ACTIVE_WINDOW") });
    const qsizetype hash = line.indexOf('#');
    return hash < 0 ? 0 : line.mid(hash + 1).trimmed().toUInt(nullptr, 16);
}

// Missing property or window: no " = ", so an empty list.
QByteArrayList X11Display::atoms(quint32 window, const char *property) const
{
    // "_NET_WM_STATE = _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_ABOVE"
    const QByteArray line = tool(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"),
            QString::fromLatin1(property) });
    const qsizetype equals = line.indexOf(" = ");
    QByteArrayList list;
    if (equals < 0)
        return list;
    for (const QByteArray &atom : line.mid(equals + 3).split(','))
        list.append(atom.trimmed());
    return list;
}

// Each field is read from xwininfo's text by its label, with -1 for a missing label. A window
// xwininfo cannot find gives QRect(-1, -1, -1, -1).
QRect X11Display::geometry(quint32 window) const
{
    const QByteArray info
        = tool(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window) });
    const auto field = [&](const char *name) {
        const QRegularExpression pattern(
            QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"));
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(info));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
        field("Height"));
}

// xprop lists left, right, top, bottom, but QMargins takes left, top, right, bottom, hence the
// indices 0, 2, 1, 3. "1, 1, 20, 5" gives QMargins(1, 20, 1, 5). Any count other than four gives
// nullopt.
std::optional<QMargins> X11Display::frameExtents(quint32 window) const
{
    const QByteArray line = tool(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"),
            QStringLiteral("_NET_FRAME_EXTENTS") });
    // "_NET_FRAME_EXTENTS = 1, 1, 20, 5": left, right, top, bottom
    const qsizetype equals = line.indexOf(" = ");
    if (equals < 0)
        return std::nullopt;
    const QList<QByteArray> sides = line.mid(equals + 3).split(',');
    if (sides.size() != 4)
        return std::nullopt;
    return QMargins(sides[0].trimmed().toInt(), sides[2].trimmed().toInt(),
        sides[1].trimmed().toInt(), sides[3].trimmed().toInt());
}

bool X11Display::hasWindowManager() const
{
    // The root window keeps the property after its manager has gone; the manager's own window,
    // which the property names and which names itself the same way, goes with it.
    const auto named = [&](const QStringList &window) {
        const QByteArray line = tool(QStringLiteral("xprop"),
            window
                + QStringList {
                    QStringLiteral("-notype"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
        const qsizetype hash = line.indexOf('#');
        return hash < 0 ? QByteArray() : line.mid(hash + 1).trimmed();
    };
    // For example, the root names 0x200001 and 0x200001 names itself: true. If that window has
    // gone, xprop prints no '#', the lambda answers empty, and the two no longer match.
    const QByteArray window = named({ QStringLiteral("-root") });
    return !window.isEmpty()
        && named({ QStringLiteral("-id"), QString::fromLatin1(window) }) == window;
}

// Answers -1 when xprop printed nothing (no such window), 0 when the window has no _NET_WM_PID,
// and the pid otherwise.
qint64 X11Display::windowPid(quint32 window) const
{
    // "_NET_WM_PID = 1234", "_NET_WM_PID:  not found.", or nothing (and an error) for no window.
    const QByteArray line = tool(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"),
            QStringLiteral("_NET_WM_PID") });
    if (line.isEmpty())
        return -1;
    const qsizetype equals = line.indexOf(" = ");
    return equals < 0 ? 0 : line.mid(equals + 3).trimmed().toLongLong();
}

DesktopRig::DesktopRig(const X11Display &display, const QProcessEnvironment &extra)
    : m_display(display)
    , m_extra(extra)
{ }

// A failing QVERIFY returns from here and leaves the later steps undone. The run folder is
// owner-only because it becomes XDG_RUNTIME_DIR, and Qt warns about other permissions. QFile::copy
// fails if the program is already there, so this runs once per rig.
void DesktopRig::prepare()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("program")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("run")));
    QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_program = m_dir.filePath(QStringLiteral("program/tempoly"));
    QVERIFY(QFile::copy(qEnvironmentVariable("TEMPOLY_EXE"), m_program));
}

// The process stays in m_started until endAll. m_extra is inserted last, so its entries override
// the system ones and the two set here. Stderr goes to the test's output; stdout stays readable.
QProcess &DesktopRig::start(const QStringList &arguments)
{
    QProcess &process = m_started.emplace_back();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
    environment.insert(m_extra);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(m_program, arguments);
    process.waitForStarted();
    return process;
}

// Kills without asking first, then forgets every started process.
void DesktopRig::endAll()
{
    for (QProcess &process : m_started) {
        process.kill();
        process.waitForFinished();
    }
    m_started.clear();
}

// Answers 0 unless the pid has exactly one window of that name and the manager's stacking list
// holds it, that is, the manager has taken it in.
quint32 DesktopRig::managedWindow(const QProcess &process, const QString &name) const
{
    const QList<quint32> found = m_display.windows(process.processId(), name);
    return found.size() == 1 && m_display.stacking().contains(found.first()) ? found.first() : 0;
}

// A short or failed write ends the whole test run. The answer is the file's path inside the rig's
// folder.
QString DesktopRig::task(const QString &name, const QByteArray &text) const
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the task");
    return path;
}

Openbox::~Openbox()
{
    end(m_process);
}

bool Openbox::start(const X11Display &display)
{
    // A window mapped while the manager is still taking over the screen can be left unmapped:
    // wait until it has announced itself on the root window. A server that resets when its last
    // client leaves refuses connections for a moment: try again.
    m_process.setProcessEnvironment(display.environment());
    // If a manager already answers, no openbox starts. There are up to 5 attempts, each polling
    // every 50 ms for up to 10 s and stopping early if openbox has exited.
    for (int attempt = 0; attempt < 5 && !display.hasWindowManager(); ++attempt) {
        m_process.start(QStringLiteral("openbox"), {});
        m_process.waitForStarted();
        const QDeadlineTimer deadline(10'000);
        while (!display.hasWindowManager() && m_process.state() != QProcess::NotRunning
            && !deadline.hasExpired())
            m_process.waitForFinished(50);
    }
    return display.hasWindowManager();
}

KWin::~KWin()
{
    end(m_process);
}

bool KWin::start(const X11Display &display)
{
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("N"));
    // A bus address that leads nowhere keeps kwin off the session bus of whoever runs the tests.
    environment.insert(
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    m_process.setProcessEnvironment(environment);
    // Its messages on the test's own output, where nothing fills up and stalls it.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The same retry pattern as Openbox, with startTimeoutMs per attempt.
    for (int attempt = 0; attempt < 5 && !display.hasWindowManager(); ++attempt) {
        m_process.start(QStringLiteral("kwin_x11"), {});
        m_process.waitForStarted();
        const QDeadlineTimer deadline(startTimeoutMs);
        while (!display.hasWindowManager() && m_process.state() != QProcess::NotRunning
            && !deadline.hasExpired())
            m_process.waitForFinished(50);
    }
    return display.hasWindowManager();
}

GnomeCompositor::~GnomeCompositor()
{
    stop();
}

// The order is bus, mutter, XWayland answering, bus connection, mutter's name on the bus, then the
// session created and started. Each failure sets m_error and returns false. Whatever already runs
// stays up until stop.
bool GnomeCompositor::start()
{
    if (!m_runtime.isValid()) {
        m_error = QStringLiteral("no runtime folder");
        return false;
    }
    QByteArray seen;
    // A session bus of its own: mutter needs one, and it serves the remote desktop interface.
    // It starts no services: a program on it would otherwise start the accessibility bus, which
    // outlives the test.
    const QString busConfig = m_runtime.filePath(QStringLiteral("bus.conf"));
    QFile config(busConfig);
    if (!config.open(QIODevice::WriteOnly)
        || !config.write("<busconfig>\n"
                         "  <type>session</type>\n"
                         "  <listen>unix:dir="
            + QFile::encodeName(m_runtime.path())
            + "</listen>\n"
              "  <policy context=\"default\">\n"
              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
              "    <allow eavesdrop=\"true\"/>\n"
              "    <allow own=\"*\"/>\n"
              "  </policy>\n"
              "</busconfig>\n")) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    config.close();
    // --print-address writes the bus address as the first output line, which the pattern captures.
    m_bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--config-file=") + busConfig, QStringLiteral("--nofork"),
            QStringLiteral("--print-address") });
    m_busAddress = waitForLine(m_bus, QRegularExpression(QStringLiteral("^(\\S+)\\n")), seen);
    if (m_busAddress.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(seen);
        return false;
    }

    // The host's display variables are removed so mutter does not attach to the desktop the tests
    // run in.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // Settings from memory: nothing starts dconf.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_mutter.setProcessEnvironment(environment);
    m_mutter.setProcessChannelMode(QProcess::MergedChannels);
    // The Wayland socket name tempoly-test is the one sessionEnvironment hands to clients.
    m_mutter.start(QStringLiteral("mutter"),
        { QStringLiteral("--headless"), QStringLiteral("--wayland"),
            QStringLiteral("--virtual-monitor"), QStringLiteral("1280x1024"),
            QStringLiteral("--wayland-display=tempoly-test") });
    seen.clear();
    // Captures a display such as ":1" from mutter's log; merged channels let it appear on either
    // stream.
    m_x11Display = waitForLine(
        m_mutter, QRegularExpression(QStringLiteral("Using public X11 display (:\\d+)")), seen);
    const QStringList authorities
        = QDir(m_runtime.path())
              .entryList({ QStringLiteral(".mutter-Xwaylandauth.*") }, QDir::Files | QDir::Hidden);
    // Exactly one authority file is needed; with none or several, XAUTHORITY could not be chosen.
    if (m_x11Display.isEmpty() || authorities.size() != 1) {
        m_error = QStringLiteral("mutter did not start: ") + QString::fromUtf8(seen);
        return false;
    }
    m_xauthority = m_runtime.filePath(authorities.first());

    // The displays take clients once the X server answers.
    const X11Display x11 = xwayland();
    const QDeadlineTimer deadline(startTimeoutMs);
    // xprop prints something for the root window only once the X server answers; empty means not
    // yet.
    while (x11.tool(QStringLiteral("xprop"),
                  { QStringLiteral("-root"), QStringLiteral("-len"), QStringLiteral("0") })
               .isEmpty()) {
        if (deadline.hasExpired() || m_mutter.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("XWayland does not answer");
            return false;
        }
        m_mutter.waitForFinished(50);
    }
    // The connection is named so stop can disconnect it by that name.
    m_connection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_busAddress, QStringLiteral("tempoly-test-compositor")));
    // mutter takes its names on the bus a moment after its displays are up.
    while (!m_connection->interface()->isServiceRegistered(QString::fromLatin1(remoteDesktop))) {
        if (deadline.hasExpired() || m_mutter.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("no remote desktop interface on the bus");
            return false;
        }
        m_mutter.waitForFinished(50);
    }
    const QDBusReply<QDBusObjectPath> session = callRemoteDesktop(*m_connection,
        QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), remoteDesktop, "CreateSession");
    if (!session.isValid()) {
        m_error = QStringLiteral("no remote desktop session: ") + session.error().message();
        return false;
    }
    m_remoteSession = session.value().path();
    const QDBusMessage started
        = callRemoteDesktop(*m_connection, m_remoteSession, remoteSession, "Start");
    if (started.type() == QDBusMessage::ErrorMessage) {
        m_error
            = QStringLiteral("the remote desktop session did not start: ") + started.errorMessage();
        return false;
    }

    return true;
}

// The environment for a program inside this session. The forced platform and host X variables are
// removed, so the program goes by the GNOME Wayland session variables. Only withXWayland adds
// mutter's X display and authority.
QProcessEnvironment GnomeCompositor::sessionEnvironment(bool withXWayland) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("tempoly-test"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // A real session has an accessibility bus; without one, GTK (which Qt's theme for GNOME
    // loads) warns that it is missing.
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    if (withXWayland) {
        environment.insert(QStringLiteral("DISPLAY"), m_x11Display);
        environment.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
    }
    return environment;
}

// Presses in order, then releases in reverse: {Ctrl, Alt, T} sends Ctrl, Alt, T down, then T, Alt,
// Ctrl up. It stops at the first error, which can leave keys down. Without a connection it answers
// false.
bool GnomeCompositor::pressChord(const QList<quint32> &keysyms)
{
    if (!m_connection)
        return false;
    QList<std::pair<quint32, bool>> events;
    for (const quint32 keysym : keysyms)
        events.append({ keysym, true });
    for (auto it = keysyms.crbegin(); it != keysyms.crend(); ++it)
        events.append({ *it, false });
    for (const auto &[keysym, pressed] : events) {
        if (callRemoteDesktop(*m_connection, m_remoteSession, remoteSession, "NotifyKeyboardKeysym",
                { keysym, pressed })
                .type()
            == QDBusMessage::ErrorMessage)
            return false;
    }
    return true;
}

// Parts never started are passed over: no connection means no D-Bus calls, and end returns for a
// process that is not running. The bus ends last, after mutter, which was its client.
void GnomeCompositor::stop()
{
    if (m_connection) {
        if (!m_remoteSession.isEmpty())
            callRemoteDesktop(*m_connection, m_remoteSession, remoteSession, "Stop");
        // Kept before the reset, which destroys the object that knows the name.
        const QString name = m_connection->name();
        m_connection.reset();
        QDBusConnection::disconnectFromBus(name);
    }
    // mutter does not wait for its XWayland server when it ends: the server comes to us, to be
    // collected, rather than to init.
    const QList<pid_t> servers = childrenOf(m_mutter.processId());
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // While this process is a subreaper, XWayland orphaned by mutter comes here to be reaped
    // rather than to init.
    end(m_mutter);
    for (const pid_t server : servers) {
        // Still running, and ours now.
        if (::waitpid(server, nullptr, WNOHANG) == 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    end(m_bus);
}
