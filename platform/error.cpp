#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

QString fileErrorText(int err, const QString &path)
{
    switch (err) {
    case ENOENT:
        // The folder itself is missing: that is a bad name, not a missing file.
        if (!QFileInfo(path).absoluteDir().exists())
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
    default:
        return QStringLiteral("I/O error %1").arg(err);
    }
}
