// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Whole files replaced by their names' bytes (FileSystem::readRegularFile reads them). Our own,
// not QSaveFile, which takes a QString name and would lose a name in a legacy code page.
//
// Paths are bytes, as the file system holds them. Each call answers 0, or the system's error
// number of the step that failed; the caller words it for the user (fileErrorText).

// Replaces the file at path with data so that, whatever happens meanwhile (a crash, a kill, a
// full disk), the file afterwards is either the old one whole or the new one whole. The new file
// keeps the old one's permissions; a symbolic link is written through, not replaced. A file
// without write permission is refused as the system refuses it, and so is an entry that is no
// regular file (EACCES; EISDIR for a folder).
[[nodiscard]] int writeFileAtomically(const QByteArray &path, const QByteArray &data);

// The same, but the file gets mode (its permission bits) whether it was there or not.
[[nodiscard]] int writeFileAtomically(const QByteArray &path, const QByteArray &data, int mode);
