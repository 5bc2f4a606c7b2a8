// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/targetprobe.h"

#include "platform/blanks.h"
#include "platform/filesystem.h"
#include "platform/keyfile.h"
#include "platform/spawn.h"
#include "platform/xdg.h"

#include <QFile>
#include <QSet>
#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders whose desktop entries the menus show, most important first: "applications" in the
// user's data folder (where the file-type registration writes its entry) and in each folder of
// XDG_DATA_DIRS (by default /usr/local/share:/usr/share).
QByteArrayList applicationsFolders()
{
    QByteArrayList folders { Xdg::userFolder(Xdg::Base::Data) };
    folders += Xdg::systemFolders(Xdg::Base::Data);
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
bool trustsEntry(const QByteArray &path)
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
    for (const QByteArray &value : KeyFile(list).values(group, mimeType))
        for (const QByteArray &id : stringList(value))
            if (const QByteArrayView trimmed = trimmedBlanks(id); !trimmed.isEmpty())
                ids.append(trimmed.toByteArray());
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
    QByteArrayList listFolders { Xdg::userFolder(Xdg::Base::Config) };
    listFolders += Xdg::systemFolders(Xdg::Base::Config);
    listFolders += applicationFolders;

    QByteArrayList listNames;
    for (const QByteArray &desktop : qgetenv("XDG_CURRENT_DESKTOP").split(':'))
        if (!desktop.isEmpty())
            listNames.append(desktop.toLower() + "-mimeapps.list");
    listNames.append("mimeapps.list");

    QList<QByteArray> lists;
    for (const QByteArray &folder : std::as_const(listFolders))
        for (const QByteArray &name : std::as_const(listNames))
            if (QByteArray text; FileSystem::readRegularFile(folder + '/' + name, text) == 0)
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
        if (QByteArray text; FileSystem::readRegularFile(folder + "/mimeinfo.cache", text) == 0)
            associated += listedIds(text, "MIME Cache", mimeType);
    for (const QByteArray &id : std::as_const(associated))
        if (!removed.contains(id))
            if (const QByteArray file = entryFile(id); !file.isEmpty())
                return file;
    return {};
}

} // namespace

bool SystemTargetProbe::exists(const QByteArray &path) const
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

TargetProbe::Kind SystemTargetProbe::kind(const QByteArray &path) const
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return Kind::Missing;
    return S_ISDIR(st.st_mode) ? Kind::Folder
        : S_ISREG(st.st_mode)  ? Kind::RegularFile
                               : Kind::Other;
}

bool SystemTargetProbe::isExecutableFile(const QByteArray &path) const
{
    return FileSystem::isExecutableFile(path);
}

bool SystemTargetProbe::hasProgramHeader(const QByteArray &path) const
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return true;
    char header[4] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    if (got < 0)
        return true;
    return (got >= 2 && header[0] == '#' && header[1] == '!')
        || (got == 4 && header[0] == '\x7f' && header[1] == 'E' && header[2] == 'L'
            && header[3] == 'F');
}

bool SystemTargetProbe::isTrustedEntry(const QByteArray &path) const
{
    return trustsEntry(path);
}

QByteArray SystemTargetProbe::findProgram(const QByteArray &name) const
{
    return Spawn::findProgram(name);
}

QByteArray SystemTargetProbe::defaultTextEntry() const
{
    return defaultApplicationEntry("text/plain");
}

// Debian's sensible-browser (sensible-utils 0.0.17) tries, in this order: $BROWSER, unless it is
// sensible-browser itself, where the shell can start it (one it cannot, status 126 or 127, goes
// on to the next); then, with a display, /usr/bin/gnome-www-browser in a GNOME session,
// /usr/bin/x-www-browser, or www-browser in /usr/bin/gnome-terminal (GNOME) or
// /usr/bin/x-terminal-emulator. It looks in /usr/bin alone, not on PATH. Without a display it
// would start www-browser, a browser for a terminal, with none to show it in: we count that as
// none found, so that the desktop's opener gets the address.
bool SystemTargetProbe::sensibleBrowserWorks() const
{
    const QByteArray browser = qgetenv("BROWSER");
    if (!browser.isEmpty()) {
        // As the shell finds it: a name with a slash is the path itself.
        const QByteArray found = browser.contains('/')
            ? (isExecutableFile(browser) ? browser : QByteArray())
            : Spawn::findProgram(browser);
        if (!found.isEmpty() && found != Spawn::findProgram("sensible-browser"))
            return true;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    const auto installed = [](const char *name) {
        return ::access((QByteArray("/usr/bin/") + name).constData(), X_OK) == 0;
    };
    if (!qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID")
        && (installed("gnome-www-browser")
            || (installed("gnome-terminal") && installed("www-browser"))))
        return true;
    return installed("x-www-browser")
        || (installed("x-terminal-emulator") && installed("www-browser"));
}

QByteArray SystemTargetProbe::homeFolder() const
{
    return Xdg::homeFolder();
}

QByteArray SystemTargetProbe::currentFolder() const
{
    char *cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return {};
    QByteArray folder(cwd);
    ::free(cwd);
    return folder;
}
