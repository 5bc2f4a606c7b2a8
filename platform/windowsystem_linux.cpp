// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/windowsystem.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr char platformVariable[] = "QT_QPA_PLATFORM";

// Whether we set QT_QPA_PLATFORM, and whether it was there, empty, before.
bool platformChosen = false;
bool userHadEmptyPlatform = false;

bool chosenOnCommandLine(const QList<QByteArray> &arguments)
{
    // Qt takes "-platform NAME" and "--platform NAME" from anywhere on the command line.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform")
            return true;
    }
    return false;
}

// The platform named on the command line, as Qt reads it: the last "-platform NAME" or
// "--platform NAME" wins.
QByteArray platformOnCommandLine(const QList<QByteArray> &arguments)
{
    QByteArray name;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform")
            name = arguments[++i];
    }
    return name;
}

bool isSet(const QProcessEnvironment &environment, const char *name)
{
    return !environment.value(QString::fromLatin1(name)).isEmpty();
}

// Whether a Wayland client reaches a compositor: through WAYLAND_DISPLAY, a socket handed down,
// or the default socket "wayland-0" in the runtime folder, which it tries when nothing is set.
bool waylandReachable(const QProcessEnvironment &environment)
{
    if (isSet(environment, "WAYLAND_DISPLAY") || isSet(environment, "WAYLAND_SOCKET"))
        return true;
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0"));
}

} // namespace

std::optional<QByteArray> WindowSystem::qtPlatformFor(
    const QProcessEnvironment &environment, const QList<QByteArray> &arguments)
{
    if (!environment.value(QString::fromLatin1(platformVariable)).isEmpty()
        || chosenOnCommandLine(arguments))
        return std::nullopt;
    const bool wayland
        = environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1StringView("wayland")
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (!wayland || environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return std::nullopt;
    // An XWayland that cannot be reached leaves the program on Wayland rather than without a
    // window.
    return QByteArray("xcb;wayland");
}

QByteArrayList WindowSystem::missingDisplay(
    const QProcessEnvironment &environment, const QList<QByteArray> &arguments)
{
    const bool x11 = isSet(environment, "DISPLAY");
    QByteArray chosen = platformOnCommandLine(arguments);
    if (chosen.isEmpty())
        chosen = environment.value(QString::fromLatin1(platformVariable)).toLocal8Bit();
    if (chosen.isEmpty()) {
        // Qt's own choice: X11, and Wayland first in a Wayland session; either display will do.
        const bool waylandFirst
            = environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1StringView("wayland")
            || isSet(environment, "WAYLAND_DISPLAY");
        if (x11 || (waylandFirst && waylandReachable(environment)))
            return {};
        return { "DISPLAY", "WAYLAND_DISPLAY" };
    }
    // A list of platforms, each maybe with options ("xcb;wayland", "vnc:size=800x600"), tried in
    // order: a display is missing only when every one of them needs one and finds none.
    QByteArrayList missing;
    for (const QByteArray &entry : chosen.split(';')) {
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = colon < 0 ? entry : entry.left(colon);
        QByteArray variable;
        if (name.isEmpty()) {
            continue;
        } else if (name == "xcb") {
            if (x11)
                return {};
            variable = "DISPLAY";
        } else if (name.startsWith("wayland")) {
            if (waylandReachable(environment))
                return {};
            variable = "WAYLAND_DISPLAY";
        } else {
            return {};
        }
        if (!missing.contains(variable))
            missing.append(variable);
    }
    return missing;
}

void WindowSystem::choosePlatform(int argc, char **argv)
{
    const std::optional<QByteArray> platform = qtPlatformFor(
        QProcessEnvironment::systemEnvironment(), QList<QByteArray>(argv, argv + argc));
    if (!platform)
        return;
    userHadEmptyPlatform = qEnvironmentVariableIsSet(platformVariable);
    qputenv(platformVariable, *platform);
    platformChosen = true;
}

void WindowSystem::restoreEnvironment()
{
    if (!platformChosen)
        return;
    platformChosen = false;
    if (userHadEmptyPlatform)
        qputenv(platformVariable, QByteArray());
    else
        qunsetenv(platformVariable);
}
