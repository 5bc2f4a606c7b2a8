// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/error.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

bool folderExists(const QByteArray &path)
{
    // The folder is everything before the last slash: "a.txt" checks ".", "/a.txt" checks "/", and
    // "dir/a.txt" checks "dir".
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".")
        : slash == 0                    ? QByteArray("/")
                                        : path.left(slash);
    struct stat st;
    // A path that exists but is no folder counts as missing, so ENOENT then reads as a bad name.
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

QString fileErrorText(int err, const QByteArray &path)
{
    switch (err) {
    case ENOENT:
        // The folder itself is missing: that is a bad name, not a missing file.
        if (!folderExists(path))
            return QStringLiteral("Invalid filename");
        return QStringLiteral("File not found");
    case ENOTDIR:
    case ENAMETOOLONG:
        return QStringLiteral("Invalid filename");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return QStringLiteral("File access denied");
    case ENOMEM:
        return QStringLiteral("Out of memory");
    default:
        // Any other number is shown bare, for example "I/O error 28".
        return QStringLiteral("I/O error %1").arg(err);
    }
}

QString errorBoxText(const QString &text)
{
    // "Failed" becomes "Failed.", while "Failed." and "Failed!" stay as they are, and an empty
    // text stays empty.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}
