#include "platform/shell.h"

#include "platform/blanks.h"
#include "platform/fileio.h"
#include "platform/xdg.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <string_view>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace std::literals;

namespace {

// Written by the SIGCHLD handler, read by the reaper's notifier. Set once, before the handler is
// installed, and never changed.
int g_wakeFd = -1;
struct sigaction g_previousChildAction;

void onChildSignal(int sig, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    const char byte = 0;
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_wakeFd, &byte, 1);
    const struct sigaction &previous = g_previousChildAction;
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        if (previous.sa_flags & SA_SIGINFO)
            previous.sa_sigaction(sig, info, context);
        else
            previous.sa_handler(sig);
    }
    errno = savedErrno;
}

// Starts programs detached from us and reaps them when they end, so that none stays a zombie.
// SIGCHLD wakes a notifier in the application's event loop through a pipe; only our own children
// are then waited for, by pid: other parts of the process (QProcess, for one) reap theirs
// themselves. It holds two descriptors however many children are alive. Used from the thread
// that runs the application's event loop.
class Spawner
{
public:
    static Spawner &instance()
    {
        static Spawner spawner;
        return spawner;
    }

    // Starts program with argv; 0, or the error number of a start that failed (ENOEXEC for a
    // file that is no program). A child that could not start has been reaped already.
    int spawn(const QByteArray &program, const QByteArrayList &arguments, Shell::Output output)
    {
        watch();
        std::vector<char *> argv;
        argv.reserve(size_t(arguments.size()) + 1);
        for (const QByteArray &argument : arguments)
            argv.push_back(const_cast<char *>(argument.constData()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, program.constData(),
            output == Shell::Output::Discarded ? &m_quietActions : &m_actions, &m_attributes,
            argv.data(), environ);
        if (failed != 0)
            return failed;
        if (!m_autoReaped)
            m_children.insert(pid);
        if (!m_notifier && !m_autoReaped)
            reap(); // No event loop to wake: catch up on the children that ended so far.
        return 0;
    }

private:
    Spawner()
    {
        // Own session (no controlling terminal, not hung up with ours), default signal mask and
        // dispositions, and no descriptor beyond 0-2: ours are not all close-on-exec.
        ::posix_spawnattr_init(&m_attributes);
        ::posix_spawnattr_setflags(
            &m_attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        sigset_t set;
        sigemptyset(&set);
        ::posix_spawnattr_setsigmask(&m_attributes, &set);
        sigfillset(&set);
        ::posix_spawnattr_setsigdefault(&m_attributes, &set);
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        // A tool whose output nobody reads gets /dev/null for its standard streams.
        ::posix_spawn_file_actions_init(&m_quietActions);
        for (int fd = 0; fd <= 2; ++fd)
            ::posix_spawn_file_actions_addopen(
                &m_quietActions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        ::posix_spawn_file_actions_addclosefrom_np(&m_quietActions, 3);

        struct sigaction current = {};
        ::sigaction(SIGCHLD, nullptr, &current);
        // With SIGCHLD ignored (or SA_NOCLDWAIT) the system reaps every child itself; a handler
        // of ours would take that away from the rest of the process.
        m_autoReaped = current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT);
        if (m_autoReaped)
            return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_autoReaped = true; // Cannot reap: at least do not keep a growing list.
            return;
        }
        m_wakeRead = fds[0];
        g_wakeFd = fds[1];
        struct sigaction action = {};
        action.sa_sigaction = onChildSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
        sigemptyset(&action.sa_mask);
        // Held back until the previous handler, which ours calls on, has been stored.
        sigset_t childSignal, savedMask;
        sigemptyset(&childSignal);
        sigaddset(&childSignal, SIGCHLD);
        ::pthread_sigmask(SIG_BLOCK, &childSignal, &savedMask);
        ::sigaction(SIGCHLD, &action, &g_previousChildAction);
        ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
    }

    // The notifier is the application object's child: it needs that object's event loop and
    // goes away with it.
    void watch()
    {
        if (m_notifier || m_wakeRead < 0)
            return;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || app->thread() != QThread::currentThread())
            return;
        m_notifier = new QSocketNotifier(m_wakeRead, QSocketNotifier::Read, app);
        QObject::connect(m_notifier, &QSocketNotifier::activated, app, [this] { reap(); });
    }

    void reap()
    {
        char buffer[64];
        while (::read(m_wakeRead, buffer, sizeof buffer) > 0) { }
        // Look at the ended children without reaping them: while the first in line is ours it is
        // reaped at once, so each ended child costs one call. A child of someone else waiting to
        // be reaped blocks that path; then every child of ours is asked by pid.
        for (;;) {
            siginfo_t info = {};
            if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
                return;
            if (!m_children.contains(info.si_pid))
                break;
            ::waitpid(info.si_pid, nullptr, WNOHANG);
            m_children.remove(info.si_pid);
        }
        for (auto it = m_children.begin(); it != m_children.end();) {
            const pid_t ended = ::waitpid(*it, nullptr, WNOHANG);
            if (ended == *it || (ended < 0 && errno == ECHILD))
                it = m_children.erase(it);
            else
                ++it;
        }
    }

    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
    posix_spawn_file_actions_t m_quietActions;
    bool m_autoReaped = false;
    int m_wakeRead = -1;
    QPointer<QSocketNotifier> m_notifier;
    QSet<pid_t> m_children;
};

bool isExecutableFile(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)
        && ::faccessat(AT_FDCWD, path.constData(), X_OK, AT_EACCESS) == 0;
}

// An argument ends at a NUL byte: a target holding one is not launched rather than cut short.
bool isPassable(const QByteArray &target)
{
    return !target.isEmpty() && !target.contains('\0');
}

// xdg-open reads an argument that begins with '-' as an option, and one with a colon as a URL;
// an absolute path is always the file itself.
QByteArray asAbsolutePath(const QByteArray &path)
{
    if (path.startsWith('/'))
        return path;
    char *cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return "./" + path;
    QByteArray absolute(cwd);
    ::free(cwd);
    if (!absolute.endsWith('/'))
        absolute += '/';
    return absolute + path;
}

void openWithXdgOpen(const QByteArray &argument)
{
    const QByteArray xdgOpen = Shell::findProgram("xdg-open");
    if (!xdgOpen.isEmpty())
        Shell::startDetached(xdgOpen, { "xdg-open", argument });
}

// Splits a list of folders as the XDG variables hold them; fallback when the variable is unset or
// empty. A relative folder is no folder of theirs and is passed over.
QByteArrayList baseFolders(const char *variable, const QByteArray &fallback)
{
    const QByteArray value = qgetenv(variable);
    QByteArrayList folders;
    for (const QByteArray &folder : (value.isEmpty() ? fallback : value).split(':'))
        if (folder.startsWith('/'))
            folders.append(folder);
    return folders;
}

// The folders whose desktop entries the menus show, most important first: "applications" in the
// user's data folder (where the file-type registration writes its entry) and in each folder of
// XDG_DATA_DIRS (by default /usr/local/share:/usr/share).
QByteArrayList applicationsFolders()
{
    QByteArrayList folders { QFile::encodeName(Xdg::dataHome()) };
    folders += baseFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (QByteArray &folder : folders)
        folder += "/applications";
    return folders;
}

// The applications folders that exist, resolved.
QByteArrayList menuFolders()
{
    QByteArrayList folders;
    for (const QByteArray &folder : applicationsFolders()) {
        char *real = ::realpath(folder.constData(), nullptr);
        if (!real)
            continue;
        folders.append(QByteArray(real));
        ::free(real);
    }
    return folders;
}

// A desktop entry runs a command of its own choosing, so the desktop starts one only when the
// user trusts it: when the user may execute the file, or when it lies (as the file itself, links
// resolved) in a folder the menus read. Browsers save files without the execute bit, so an entry
// just downloaded does not run its command.
bool isTrustedEntry(const QByteArray &path)
{
    if (::access(path.constData(), X_OK) == 0)
        return true;
    char *real = ::realpath(path.constData(), nullptr);
    if (!real)
        return false;
    const QByteArray entry(real);
    ::free(real);
    const QByteArrayList folders = menuFolders();
    return std::any_of(folders.begin(), folders.end(), [&entry](const QByteArray &folder) {
        return entry.startsWith(folder.endsWith('/') ? folder : folder + '/');
    });
}

// The desktop ids that one group of a mimeapps.list or mimeinfo.cache gives for mimeType, in their
// order ("text/plain=a.desktop;b.desktop;").
QByteArrayList listedIds(const QByteArray &list, QByteArrayView group, QByteArrayView mimeType)
{
    QByteArrayList ids;
    bool inGroup = false;
    for (const QByteArray &rawLine : list.split('\n')) {
        QByteArrayView line = rawLine;
        if (line.endsWith('\r'))
            line.chop(1);
        line = trimmedBlanks(line);
        if (line.startsWith('[')) {
            inGroup = line.endsWith(']') && line.sliced(1).chopped(1) == group;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || equals < 0 || trimmedBlanks(line.first(equals)) != mimeType)
            continue;
        for (const QByteArray &id : line.sliced(equals + 1).toByteArray().split(';'))
            if (const QByteArrayView trimmed = trimmedBlanks(id); !trimmed.isEmpty())
                ids.append(trimmed.toByteArray());
    }
    return ids;
}

// The entry file of a desktop id in one applications folder: "vendor-editor.desktop" is
// vendor-editor.desktop there, or editor.desktop in its folder "vendor".
QByteArray entryFileIn(const QByteArray &folder, const QByteArray &id)
{
    struct stat st;
    const QByteArray file = folder + '/' + id;
    if (::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode))
        return file;
    for (qsizetype dash = id.indexOf('-'); dash > 0; dash = id.indexOf('-', dash + 1)) {
        const QByteArray subfolder = folder + '/' + id.first(dash);
        if (::stat(subfolder.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const QByteArray found = entryFileIn(subfolder, id.sliced(dash + 1));
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// The entry file of a desktop id: the first applications folder that holds it wins. Only the
// menus' folders hold applications, so what this finds is an entry the user trusts.
QByteArray entryFile(const QByteArray &id)
{
    if (id.contains('/') || !id.endsWith(".desktop"))
        return {};
    for (const QByteArray &folder : menuFolders()) {
        const QByteArray file = entryFileIn(folder, id);
        if (!file.isEmpty())
            return file;
    }
    return {};
}

// The entry file of the user's default application for mimeType, as the freedesktop rules for
// default applications choose it: the first installed id of the "Default Applications" in the
// mimeapps.list files, the current desktops' own lists before the common one in each folder, the
// configuration folders before the (older) applications folders; else the first of the "Added
// Associations" of those lists, then of the applications that the folders' mimeinfo.cache names,
// that no list has removed. These are small files read at once: xdg-mime would answer the same
// through a shell script, but a child to wait for is one the GUI thread must not wait on.
// Unlike GLib, entries that update-desktop-database has not yet put into a cache are not looked
// at, and a removal counts against every other list, not only the lower ones.
QByteArray defaultApplicationEntry(QByteArrayView mimeType)
{
    const QByteArrayList applicationFolders = applicationsFolders();
    QByteArrayList listFolders { QFile::encodeName(Xdg::configHome()) };
    listFolders += baseFolders("XDG_CONFIG_DIRS", "/etc/xdg");
    listFolders += applicationFolders;

    QByteArrayList listNames;
    for (const QByteArray &desktop : qgetenv("XDG_CURRENT_DESKTOP").split(':'))
        if (!desktop.isEmpty())
            listNames.append(desktop.toLower() + "-mimeapps.list");
    listNames.append("mimeapps.list");

    QList<QByteArray> lists;
    for (const QByteArray &folder : std::as_const(listFolders))
        for (const QByteArray &name : std::as_const(listNames))
            if (QByteArray text; readWholeFile(folder + '/' + name, text) == 0)
                lists.append(text);

    for (const QByteArray &list : std::as_const(lists))
        for (const QByteArray &id : listedIds(list, "Default Applications", mimeType))
            if (const QByteArray file = entryFile(id); !file.isEmpty())
                return file;

    QByteArrayList associated;
    QSet<QByteArray> removed;
    for (const QByteArray &list : std::as_const(lists)) {
        associated += listedIds(list, "Added Associations", mimeType);
        for (const QByteArray &id : listedIds(list, "Removed Associations", mimeType))
            removed.insert(id);
    }
    for (const QByteArray &folder : std::as_const(applicationFolders))
        if (QByteArray text; readWholeFile(folder + "/mimeinfo.cache", text) == 0)
            associated += listedIds(text, "MIME Cache", mimeType);
    for (const QByteArray &id : std::as_const(associated))
        if (!removed.contains(id))
            if (const QByteArray file = entryFile(id); !file.isEmpty())
                return file;
    return {};
}

bool isDesktopEntry(const QByteArray &path)
{
    // The desktop's MIME rules know an entry by its name without regard to case, so an opener
    // would launch "x.DESKTOP" as well.
    struct stat st;
    return path.toLower().endsWith(".desktop") && ::stat(path.constData(), &st) == 0
        && S_ISREG(st.st_mode);
}

// The local path of a "file:" URI (no host, or "localhost"), its escapes undone, or nothing for
// any other target.
QByteArray localFilePath(const QByteArray &uri)
{
    if (!uri.toLower().startsWith("file:"))
        return {};
    QByteArray rest = uri.mid(5);
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0)
            return {};
        const QByteArray host = rest.mid(2, slash - 2).toLower();
        if (!host.isEmpty() && host != "localhost")
            return {};
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/'))
        return {};
    return QByteArray::fromPercentEncoding(rest);
}

// A desktop entry is the shortcut of this desktop: a trusted one starts the application it
// describes, with the arguments its Exec line gives. GLib's launcher reads the entry as the
// desktop does. False when it could not be handed over.
bool launchTrustedEntry(const QByteArray &path)
{
    const QByteArray gio = Shell::findProgram("gio");
    return !gio.isEmpty()
        && Shell::startDetached(gio, { "gio", "launch", asAbsolutePath(path) }) == 0;
}

// An entry the user does not trust is text to read. It never goes to xdg-open: under Xfce that
// hands it to exo-open, which launches every desktop entry it is given. The default application
// for plain text opens it instead, started by GLib from that application's own entry with the
// untrusted one as its file; without such an application, or without gio, nothing opens.
void openEntryAsText(const QByteArray &path)
{
    const QByteArray editor = defaultApplicationEntry("text/plain");
    const QByteArray gio = Shell::findProgram("gio");
    if (!editor.isEmpty() && !gio.isEmpty())
        Shell::startDetached(gio, { "gio", "launch", editor, asAbsolutePath(path) });
}

// Whether target begins with a URI scheme: a letter, then at least one more letter, digit, '+',
// '-' or '.', then a colon. C:\Tools begins with a drive letter, not a scheme.
bool hasUriScheme(const QByteArray &target)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const qsizetype colon = target.indexOf(':');
    if (colon < 2 || !isLetter(target.at(0)))
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const char c = target.at(i);
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// Debian's sensible-browser finds a browser only through $BROWSER, or (x-www-browser having been
// tried already) through gnome-www-browser in a GNOME session; anywhere else it says "Couldn't
// find a suitable web browser!" and opens nothing, while xdg-open reaches the desktop's default
// browser.
bool sensibleBrowserWorks()
{
    return !qEnvironmentVariableIsEmpty("BROWSER")
        || (!qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID")
            && !Shell::findProgram("gnome-www-browser").isEmpty());
}

} // namespace

namespace Shell {

QByteArray findProgram(const QByteArray &name)
{
    const char *env = ::getenv("PATH");
    const QByteArray searchPath = env ? QByteArray(env) : QByteArrayLiteral("/bin:/usr/bin");
    for (const QByteArray &folder : searchPath.split(':')) {
        // An empty entry is the current folder.
        const QByteArray candidate
            = (folder.isEmpty() ? QByteArrayLiteral(".") : folder) + '/' + name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

int startDetached(const QByteArray &program, const QByteArrayList &arguments, Output output)
{
    return Spawner::instance().spawn(program, arguments, output);
}

void openInBrowser(const QByteArray &address)
{
    if (!isPassable(address))
        return;
    for (const char *browser : { "x-www-browser", "sensible-browser", "xdg-open" }) {
        const QByteArray program = findProgram(browser);
        if (program.isEmpty() || (browser == "sensible-browser"sv && !sensibleBrowserWorks()))
            continue;
        startDetached(program, { browser, address });
        return;
    }
}

void openDefault(const QByteArray &target)
{
    if (!isPassable(target))
        return;
    if (isDesktopEntry(target)) {
        if (!isTrustedEntry(target)) {
            openEntryAsText(target);
            return;
        }
        // Without GLib's launcher a trusted entry goes on as any other file.
        if (launchTrustedEntry(target))
            return;
    }
    // A name with a slash is a path (relative ones from our current folder); a bare name is
    // looked up on PATH as exec would.
    const QByteArray program = target.contains('/')
        ? (isExecutableFile(target) ? target : QByteArray())
        : findProgram(target);
    if (!program.isEmpty()) {
        // Only what the system can execute starts: an ELF program or a "#!" script. Any other
        // file with the execute bit (every file on a FAT or NTFS drive has it) is a document,
        // and never goes through a shell as exec would take it.
        const int failed = startDetached(program, { target });
        if (failed != ENOEXEC && failed != EACCES)
            return;
        openWithXdgOpen(asAbsolutePath(program));
        return;
    }
    // Some openers (Xfce's exo-open) show an error box of their own for a target they cannot
    // open: only what exists and what is a URI goes to them; a name of nothing shows nothing.
    struct stat st;
    if (::lstat(target.constData(), &st) == 0)
        openWithXdgOpen(asAbsolutePath(target));
    else if (const QByteArray path = localFilePath(target); isDesktopEntry(path))
        // An entry is never handed to the opener as a URI either: it follows the rules of its
        // path, trusted or not.
        openDefault(path);
    else if (hasUriScheme(target))
        openWithXdgOpen(target);
}

bool findsTarget(const QByteArray &target)
{
    if (!isPassable(target))
        return false;
    struct stat st;
    return ::lstat(target.constData(), &st) == 0
        || (!target.contains('/') && !findProgram(target).isEmpty());
}

} // namespace Shell
