#pragma once

#include <QByteArray>

// Our stand-in for the desktop shell's execute function. Nothing goes through a command
// interpreter: every string reaches the started program as one argument, byte for byte.
// Started programs are detached (their own session, default signal handling, no descriptor of
// ours beyond 0-2) and start in our current folder. They are reaped without blocking from the
// application's event loop, so none stays a zombie; call these from the thread that runs it.
// Failures are silent, and an empty string or one holding a NUL byte (which no argument can
// carry) starts nothing.
namespace Shell {

// Starts the user's web browser (the first of x-www-browser, sensible-browser and xdg-open found
// on PATH) with address as its one argument.
void openInBrowser(const QByteArray &address);

// The default action for target: a path (relative ones from our current folder) or a bare name
// on PATH of an executable regular file is started as a program with no arguments; anything else
// (documents, folders, URLs, names of nothing) goes to xdg-open, existing local paths as absolute
// paths so that they are never read as an option or a URL. Without xdg-open nothing happens.
void openDefault(const QByteArray &target);

// Whether openDefault finds target itself, as it stands: an existing path (a link that leads
// nowhere included) or a bare name of a program on PATH.
bool findsTarget(const QByteArray &target);

} // namespace Shell
