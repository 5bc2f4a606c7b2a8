#pragma once

#include <QByteArray>

// Hands one target to the desktop and returns at once; its result is not looked at.
// A target that begins with "HTTP://" in any case goes to the web browser with the whole target
// as its one argument; any other target (https:// addresses included) is opened with its default
// action, the whole line as one name: text after a program's path is not split off as arguments.
void LaunchTarget(const QByteArray &target);

// What the run sequencer launches through, so that tests can record instead.
class Launcher
{
public:
    virtual ~Launcher() = default;
    virtual void launch(const QByteArray &target) = 0;
};

class ShellLauncher final : public Launcher
{
public:
    void launch(const QByteArray &target) override { LaunchTarget(target); }
};
