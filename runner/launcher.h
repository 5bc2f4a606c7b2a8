#pragma once

#include <QByteArray>

// Hands one target to the desktop and returns at once; its result is not looked at.
// A target that begins with "HTTP://" in any case goes to the web browser with the whole target
// as its one argument; any other target (https:// addresses included) is opened with its default
// action, the whole line as one name: text after a program's path is not split off as arguments.
// A target that is not valid UTF-8 goes in its UTF-8 form (decoded as the editor decodes it): a
// web address always, any other target unless, as it stands, it names an existing file or a
// program on PATH.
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
