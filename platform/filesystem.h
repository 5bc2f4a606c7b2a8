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

// Whether an entry of that name exists and is not a folder (following symbolic links).
bool isExistingFile(const QByteArray &path);

// Whether anything, a folder included, is reached by that name (following symbolic links).
bool exists(const QByteArray &path);

// The names of the folder's entries, "." and ".." left out, in the order the file system
// reports them; nothing when the folder cannot be listed to its end.
std::optional<QByteArrayList> listFolder(const QByteArray &folder);

// Creates an empty file, answering false when something of that name exists already. Throws
// Error(fileErrorText(...)) when it cannot be created.
bool createNewFile(const QByteArray &path);

// Removes the file. Answers false when there was nothing of that name to remove; throws
// Error(fileErrorText(...)) when it exists and cannot be removed.
bool removeFile(const QByteArray &path);

// The part of path behind its last '/'.
QByteArray fileName(const QByteArray &path);

} // namespace FileSystem
