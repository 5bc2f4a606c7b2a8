#pragma once

#include <QByteArray>

// Our stand-in for the desktop shell's execute function. Nothing goes through a command
// interpreter: every string reaches the started program as one argument, byte for byte.
// Started programs are detached (their own session, no descriptor of ours beyond 0-2, reaped
// without blocking so none stays a zombie) and start in our current folder. Failures are silent.
namespace Shell {

// Starts the user's web browser (the first of x-www-browser, sensible-browser and xdg-open found
// on PATH) with address as its one argument.
void openInBrowser(const QByteArray &address);

// The default action for target: a path (or a bare name on PATH) of an executable regular file is
// started as a program with no arguments; anything else (documents, folders, URLs) goes to
// xdg-open, existing local paths as absolute paths so that they are never read as an option.
void openDefault(const QByteArray &target);

} // namespace Shell
