// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A file's bytes, written whole or the test ends.
void writeBytes(const QString &path, const QByteArray &bytes);
// The same by the name's bytes (a name that is not UTF-8 would not survive a QString), given
// exactly the mode (permission bits) asked for.
void writeBytes(const QByteArray &path, const QByteArray &bytes, unsigned mode);
// A file's bytes, or "<missing>" when it cannot be read.
QByteArray readBytes(const QString &path);
// A folder of this test process's own, with a trailing '/': made at the first call, inside the
// test runner's temporary folder where there is one, and removed when the test ends (a forked
// child leaves by _exit and so leaves it alone).
const QByteArray &scratchFolder();
// Removes everything in the folder, sub-folders too, by the names' bytes: QDir and QTemporaryDir
// go by decoded names, which miss a name in a legacy code page.
void emptyFolder(const QByteArray &folder);
// The text of the Error that call throws, or an empty text when it throws none.
QString errorText(const std::function<void()> &call);
