#include "platform/windowsystem.h"

#include <QCoreApplication>

namespace {

constexpr char platformVariable[] = "QT_QPA_PLATFORM";

// Whether QT_QPA_PLATFORM was there, empty, before we set it.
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

void restoreEnvironment()
{
    if (userHadEmptyPlatform)
        qputenv(platformVariable, QByteArray());
    else
        qunsetenv(platformVariable);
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

void WindowSystem::choosePlatform(int argc, char **argv)
{
    const std::optional<QByteArray> platform = qtPlatformFor(
        QProcessEnvironment::systemEnvironment(), QList<QByteArray>(argv, argv + argc));
    if (!platform)
        return;
    userHadEmptyPlatform = qEnvironmentVariableIsSet(platformVariable);
    qputenv(platformVariable, *platform);
    // Qt calls these once the application object has set up its platform, which is when it reads
    // the variable.
    qAddPreRoutine(restoreEnvironment);
}
