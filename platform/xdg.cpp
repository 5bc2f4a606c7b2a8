// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/xdg.h"

#include "platform/fileio.h"
#include "platform/filesystem.h"
#include "platform/keyfile.h"
#include "platform/spawn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Xdg {

namespace {

QByteArray withoutTrailingSlashes(QByteArray folder)
{
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

QString cleanName(const QByteArray &folder)
{
    return QDir::cleanPath(QFile::decodeName(folder));
}

std::optional<QByteArray> readFile(const QString &path)
{
    QByteArray data;
    if (FileSystem::readRegularFile(QFile::encodeName(path), data) != 0)
        return std::nullopt;
    return data;
}

FileUpdate writeFile(const QString &path, const QByteArray &data)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return FileUpdate::Failed;
    // The caller words the failure for the user.
    return writeFileAtomically(QFile::encodeName(path), data) == 0 ? FileUpdate::Written
                                                                   : FileUpdate::Failed;
}

} // namespace

QByteArray homeFolder()
{
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        // Qt's own homePath() would answer "/" here, and the folders below it are the root's.
        if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    }
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    return home;
}

QByteArray userFolder(Base base)
{
    const char *const variables[] = { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME" };
    const char *const defaults[] = { "/.local/share", "/.config", "/.local/state" };
    const QByteArray value = qgetenv(variables[int(base)]);
    if (value.startsWith('/'))
        return withoutTrailingSlashes(value);
    return homeFolder() + defaults[int(base)];
}

QByteArrayList systemFolders(Base base)
{
    QByteArray value;
    QByteArray fallback;
    switch (base) {
    case Base::Data:
        value = qgetenv("XDG_DATA_DIRS");
        fallback = "/usr/local/share:/usr/share";
        break;
    case Base::Config:
        value = qgetenv("XDG_CONFIG_DIRS");
        fallback = "/etc/xdg";
        break;
    case Base::State:
        return {};
    }
    QByteArrayList folders;
    for (const QByteArray &folder : (value.isEmpty() ? fallback : value).split(':'))
        if (folder.startsWith('/'))
            folders.append(withoutTrailingSlashes(folder));
    return folders;
}

QString dataHome()
{
    return cleanName(userFolder(Base::Data));
}

QString configHome()
{
    return cleanName(userFolder(Base::Config));
}

QString stateHome()
{
    return cleanName(userFolder(Base::State));
}

FileUpdate updateFile(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    // A file of another size cannot hold data; only one of the same size is read to compare.
    if (info.isFile() && info.size() == data.size() && readFile(path) == data)
        return FileUpdate::Unchanged;
    return writeFile(path, data);
}

FileUpdate removeFile(const QString &path)
{
    switch (FileSystem::removeFile(QFile::encodeName(path))) {
    case 0:
        return FileUpdate::Written;
    case ENOENT:
        return FileUpdate::Unchanged;
    default:
        return FileUpdate::Failed;
    }
}

std::optional<QByteArray> fileContents(const QString &path)
{
    return readFile(path);
}

FileUpdate setDefaultApplication(
    const QString &path, QByteArrayView mimeType, QByteArrayView desktopId)
{
    const bool exists = QFileInfo::exists(path);
    QByteArray list;
    if (exists) {
        std::optional<QByteArray> old = readFile(path);
        if (!old)
            return FileUpdate::Failed;
        list = std::move(*old);
    }
    const QByteArray updated = withDefaultApplication(list, mimeType, desktopId);
    if (exists && updated == list)
        return FileUpdate::Unchanged;
    return writeFile(path, updated);
}

QByteArray withDefaultApplication(
    const QByteArray &list, QByteArrayView mimeType, QByteArrayView desktopId)
{
    KeyFile file(list);
    (void)file.setValue("Default Applications", mimeType, desktopId);
    return file.bytes();
}

QByteArray execArgument(QByteArrayView path)
{
    // A path without the Exec value's reserved characters goes as it is: simple launchers (the
    // generic xdg-open among them) take the first word of Exec for the program and know no
    // quotes. A literal '%' is always written "%%".
    constexpr QByteArrayView reserved(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes = std::any_of(path.begin(), path.end(), [&](char c) {
        return reserved.contains(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    // Inside double quotes, '"', '`', '$' and '\' take a backslash.
    QByteArray quoted = needsQuotes ? "\"" : "";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    if (needsQuotes)
        quoted += '"';

    // The string rules of the file come on top, read first: a backslash is doubled again and
    // control characters are escaped.
    QByteArray escaped;
    escaped.reserve(quoted.size() * 2);
    for (const char c : quoted) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::optional<QByteArray> execProgram(QByteArrayView value)
{
    // The string rules first: they are read before the Exec rules.
    const std::optional<QByteArray> unescapedValue = strictlyUnescaped(value);
    if (!unescapedValue)
        return std::nullopt;
    const QByteArray &text = *unescapedValue;

    QByteArray program;
    qsizetype i = 0;
    if (text.startsWith('"')) {
        for (i = 1; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && ++i == text.size())
                return std::nullopt;
            program += text[i];
        }
        if (i++ == text.size())
            return std::nullopt;
    } else {
        while (i < text.size() && text[i] != ' ')
            program += text[i++];
    }
    if (program.isEmpty() || (i < text.size() && text[i] != ' '))
        return std::nullopt;
    return program.replace("%%", "%");
}

bool mimeCacheOutdated(const QString &mimeFolder, const QString &packagePath)
{
    struct stat cache;
    struct stat package;
    const QByteArray cachePath = QFile::encodeName(mimeFolder + QStringLiteral("/mime.cache"));
    if (::stat(cachePath.constData(), &cache) != 0)
        return true;
    if (::stat(QFile::encodeName(packagePath).constData(), &package) != 0)
        return false;
    if (package.st_mtim.tv_sec != cache.st_mtim.tv_sec)
        return package.st_mtim.tv_sec > cache.st_mtim.tv_sec;
    return package.st_mtim.tv_nsec > cache.st_mtim.tv_nsec;
}

void updateMimeDatabase(const QString &mimeFolder)
{
    // Detached, like every program we start, and reaped with them: nothing waits for it.
    const QByteArray program = Spawn::findProgram("update-mime-database");
    if (!program.isEmpty())
        Spawn::startDetached(program, { "update-mime-database", QFile::encodeName(mimeFolder) },
            Spawn::Output::Discarded);
}

} // namespace Xdg
