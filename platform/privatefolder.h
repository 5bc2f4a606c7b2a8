// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/filedescriptor.h"

#include <QByteArray>
#include <optional>
#include <utility>

// A folder of this user's alone, for files that another user must neither read, nor plant, nor
// lead elsewhere: the folder is the user's own, has mode 0700 and is no symbolic link, and every
// file in it is reached from the folder's descriptor, never through a link. The folder is checked
// each time it is opened, so that one replaced meanwhile is refused, not trusted.
class PrivateFolder
{
public:
    // Opens the folder at path, making it (and the folders above it, 0700) when it is missing and
    // create is set. Answers nothing when it is missing or fails the check; problem then says
    // why, in words for standard error, and missing tells which of the two it was.
    static std::optional<PrivateFolder> open(
        const QByteArray &path, bool create, QByteArray *problem, bool *missing = nullptr);

    // Reads the regular file of that name, one of this user's, when it holds at most maxSize
    // bytes: no more than maxSize + 1 bytes are ever read. Answers 0; ENOENT when there is none;
    // ELOOP for a symbolic link; EACCES for an entry that is no regular file (unopened when it
    // is a FIFO or a device) or that belongs to another user; EFBIG for a bigger one; or the
    // system's error number. modified is the file's change time in nanoseconds.
    [[nodiscard]] int readFile(
        const QByteArray &name, qint64 maxSize, QByteArray &data, qint64 *modified = nullptr) const;

    // Replaces the file of that name atomically with data, mode 0600 (or 0700 with executable,
    // for a desktop entry that is to be trusted), on the disk when this answers 0; otherwise the
    // old file is left whole and this answers the system's error number. A symbolic link of that
    // name is replaced, never written through.
    [[nodiscard]] int writeFile(
        const QByteArray &name, const QByteArray &data, bool executable = false) const;

    // Removes the entry of that name (a link itself, not what it leads to). Answers 0, ENOENT
    // when there is none, or the system's error number.
    [[nodiscard]] int removeFile(const QByteArray &name) const;

private:
    explicit PrivateFolder(FileDescriptor folder)
        : m_folder(std::move(folder))
    { }
    FileDescriptor m_folder;
};
