#pragma once

#include <QByteArray>

// Hands one target to the desktop and returns at once; its result is not looked at.
// A target that begins with "HTTP://" in any case goes to the web browser with the whole target
// as its one argument. Any other target is one name, never split into a program and arguments:
// - As written, when it names something (an existing path, a dangling link included, or a bare
//   name of a program on PATH), it goes to Shell::openDefault.
// - Otherwise the first of these forms that names something goes, each built on the one before:
//   without its trailing spaces and tabs; without one pair of double quotes around it all; with
//   a leading "~/" as $HOME/. No other expansion: no "~user", no variables.
// - A target that names nothing in any form goes as written, and Shell::openDefault starts
//   nothing for it unless it is a URI ("mailto:", "https:"): a "rem " line, a path of a
//   Windows drive (C:\...), a missing file start nothing and show nothing.
// A target that is not valid UTF-8 (an older task file's code page 936) is tried in each form as
// its bytes stand and then in its UTF-8 form (decoded as the editor decodes it); a web address,
// and a URI that names nothing, go in their UTF-8 form.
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
