// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The freedesktop files that tie a file type to a program for the current user: shared-mime-info
// packages, desktop entries, icons and mimeapps.list.
namespace Xdg {

// The user's home folder: $HOME, or the password database's entry for the user when HOME is
// unset or empty (a service's environment, `env -i`), never "/" by default. The name's bytes, no
// trailing '/'.
QByteArray homeFolder();

// The XDG base folders: the user's own ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME) and
// the system's, in their order of importance ($XDG_DATA_DIRS, $XDG_CONFIG_DIRS; none for the
// state). A variable that is unset or empty takes its default (~/.local/share, ~/.config,
// ~/.local/state; /usr/local/share:/usr/share, /etc/xdg); a relative folder is none of theirs and
// is passed over, and a user's folder that is relative takes the default too. The environment's
// bytes, without a trailing '/'.
enum class Base { Data, Config, State };
QByteArray userFolder(Base base);
QByteArrayList systemFolders(Base base);

// The user's base folders above as names, "." and ".." resolved.
QString dataHome();
QString configHome();
QString stateHome();

enum class FileUpdate { Unchanged, Written, Failed };

// Makes the file at path hold data, creating missing folders. A file that already holds exactly
// data is not written.
FileUpdate updateFile(const QString &path, const QByteArray &data);

// Removes the file at path. Unchanged when there is none.
FileUpdate removeFile(const QString &path);

// The whole file, or nothing when it cannot be read.
std::optional<QByteArray> fileContents(const QString &path);

// Makes the [Default Applications] group of the mimeapps.list at path name desktopId for
// mimeType, creating the file or group when missing. Every other line stays byte for byte.
FileUpdate setDefaultApplication(
    const QString &path, QByteArrayView mimeType, QByteArrayView desktopId);

// The text of a mimeapps.list with that change made.
QByteArray withDefaultApplication(
    const QByteArray &list, QByteArrayView mimeType, QByteArrayView desktopId);

// path as one argument of a desktop entry's Exec value, escaped for both the Exec rules and the
// string rules of the file, so that it reaches the program byte for byte. Quoted only when it
// holds a character that the Exec rules reserve (a space, a quote, '$', ...).
QByteArray execArgument(QByteArrayView path);

// The program of a desktop entry's Exec value as the file holds it (its first argument, both
// escape layers undone); nothing when the value does not start with a well-formed argument.
std::optional<QByteArray> execProgram(QByteArrayView value);

// Whether the compiled cache of the MIME database folder (…/mime) is missing or older than the
// package file packagePath.
bool mimeCacheOutdated(const QString &mimeFolder, const QString &packagePath);

// Starts update-mime-database on the MIME database folder and returns at once: the rebuilt cache
// is for the desktop, not for this start. Does nothing when the tool is not on PATH; its output
// and its failures are not reported.
void updateMimeDatabase(const QString &mimeFolder);

} // namespace Xdg
