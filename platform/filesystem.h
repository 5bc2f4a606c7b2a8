// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <optional>

// Files and folders by name. A name is bytes, exactly as the file system holds it: nothing here
// decodes one, so a name in a legacy code page reaches its file like any other.
namespace FileSystem {

// The running executable's full path (symbolic links resolved), and its folder with a
// trailing '/'. Neither depends on the current folder.
QByteArray programPath();
QByteArray programFolder();

// Whether that name reaches a regular file (following symbolic links): a folder, a FIFO, a
// device or a socket is none.
bool isRegularFile(const QByteArray &path);

// Whether that name reaches a regular file (following symbolic links) that this process may
// execute.
bool isExecutableFile(const QByteArray &path);

// Reads a regular file whole, in one pass. Answers 0; EISDIR for a folder and EACCES for any
// other entry that is no regular file, neither of them opened (a FIFO would block, a device
// may never end); ENOMEM, before anything is read, for a file bigger than the memory and swap
// of the machine; or the system's error number of another failure.
[[nodiscard]] int readRegularFile(const QByteArray &path, QByteArray &data);

// Whether anything, a folder included, is reached by that name (following symbolic links).
bool exists(const QByteArray &path);

// The names of the folder's entries, "." and ".." left out, in the order the file system
// reports them; nothing when the folder cannot be listed to its end.
std::optional<QByteArrayList> listFolder(const QByteArray &folder);

// Creates an empty file. Answers 0, EEXIST when something of that name exists already, or the
// system's error number of another failure.
[[nodiscard]] int createNewFile(const QByteArray &path);

// Creates the folder and every missing folder above it, each with the user's default permissions
// (the umask applies). Answers 0 when the folder exists afterwards, or the system's error number.
[[nodiscard]] int makeFolders(const QByteArray &path);

// Removes the file. Answers 0, ENOENT when there is nothing of that name, or the system's error
// number of another failure.
[[nodiscard]] int removeFile(const QByteArray &path);

// The time of the file's last change in nanoseconds since the epoch (following symbolic links);
// nothing when there is no such entry.
std::optional<qint64> modificationTime(const QByteArray &path);

// The permission bits of the entry itself (a link not followed); nothing when there is none.
std::optional<int> permissions(const QByteArray &path);
bool isSymbolicLink(const QByteArray &path);

// Creates the folder and every missing folder above it, each one readable by its owner only.
// Answers 0 when the folder exists afterwards, or the system's error number of the step that
// failed.
[[nodiscard]] int createFolders(const QByteArray &path);

// The path by which the system itself knows what an absolute path names, without a trailing '/':
// every symbolic link, ".", ".." and doubled '/' resolved (realpath) in the part of it that is
// there. A part that is not there yet is named as the folders made for it will be: its ".." and
// "." resolved, its doubled '/' made one. Two spellings of one folder ($HOME with a trailing
// '/', a link to it) answer the same bytes. A relative path is answered as it is.
QByteArray canonicalPath(const QByteArray &path);

// The part of path behind its last '/'.
QByteArray fileName(const QByteArray &path);

} // namespace FileSystem
