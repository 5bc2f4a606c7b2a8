#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Our stand-in for the desktop shell's execute function. Nothing goes through a command
// interpreter: every string reaches the started program as one argument, byte for byte.
// Started programs are detached (their own session, default signal handling, no descriptor of
// ours beyond 0-2) and start in our current folder. They are reaped without blocking from the
// application's event loop, so none stays a zombie; call these from the thread that runs it.
// Failures are silent, and an empty string or one holding a NUL byte (which no argument can
// carry) starts nothing.
namespace Shell {

// Starts the user's web browser with address as its one argument: x-www-browser when it is on
// PATH; else sensible-browser where it can find one ($BROWSER set, or gnome-www-browser on PATH
// in a GNOME session); else xdg-open, which reaches the desktop's default browser.
void openInBrowser(const QByteArray &address);

// The default action for target, taken as one name:
// - a path (relative ones from our current folder) or a bare name on PATH of a regular file that
//   the system can execute (an ELF program, a "#!" script) is started as a program with no
//   arguments;
// - a desktop entry ("*.desktop", a regular file) that the user may execute, or that lies (links
//   resolved) below the "applications" folder of XDG_DATA_HOME or of one of XDG_DATA_DIRS
//   (~/.local/share and /usr/local/share:/usr/share when unset), starts its application
//   through GLib's "gio launch" where that is installed (without it, it goes on as a file);
//   any other entry opens as text: "gio launch" starts the user's default application for
//   text/plain (mimeapps.list, mimeinfo.cache) from its own entry with the entry's absolute path
//   as its file, and with no such application or no gio nothing opens. Such an entry never
//   reaches xdg-open, whose opener under Xfce would launch it;
// - any other existing path (documents, files with the execute bit that are no program,
//   folders, links) goes to xdg-open as an absolute path, so that it is never read as an option
//   or a URL;
// - a target that begins with a URI scheme (a letter, one or more letters, digits, '+', '-' or
//   '.', then ':', so never a drive letter) goes to xdg-open as it is, but for a "file:" URI of
//   a local desktop entry, which follows the rules of the entry's path;
// - anything else, a name of nothing, starts nothing: some openers (Xfce's) would show an error
//   box for it. Without xdg-open nothing happens.
void openDefault(const QByteArray &target);

// The path of the program called name as exec would find it on PATH, or an empty array.
QByteArray findProgram(const QByteArray &name);

enum class Output { Inherited, Discarded };

// Starts program detached, as above, with arguments as its argv (argv[0] first); Discarded gives
// it /dev/null for its standard streams. Answers 0, or the error number of a start that failed
// (ENOEXEC: the file is no program).
int startDetached(
    const QByteArray &program, const QByteArrayList &arguments, Output output = Output::Inherited);

// Whether openDefault finds target itself, as it stands: an existing path (a link that leads
// nowhere included) or a bare name of a program on PATH.
bool findsTarget(const QByteArray &target);

} // namespace Shell
