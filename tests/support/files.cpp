// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/files.h"

#include "platform/error.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncate empties a file that is already there, and a short write counts as a failure too;
    // qFatal ends the whole test process, not just one test function.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeBytes(const QByteArray &path, const QByteArray &bytes, unsigned mode)
{
    // The file is made with 0600 and chmod sets the mode afterwards, because the open mode is
    // masked by the umask and only applies when the file is new; O_CLOEXEC keeps the descriptor
    // out of any process started meanwhile.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
        || ::close(fd) != 0 || ::chmod(path.constData(), mode_t(mode)) != 0)
        qFatal("cannot write %s", path.constData());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

const QByteArray &scratchFolder()
{
    const QString runner = qEnvironmentVariable("TEMPOLY_TEST_TMP");
    // A function-local static: the folder is made at the first call only, and its removal comes
    // from the destructor at a normal exit. The variable is read at each call but used only by
    // that first construction.
    static QTemporaryDir dir(
        (runner.isEmpty() ? QDir::tempPath() : runner) + QStringLiteral("/scratch-XXXXXX"));
    if (!dir.isValid())
        qFatal("no temporary folder: %s", qPrintable(dir.errorString()));
    static const QByteArray path = QFile::encodeName(dir.path()) + '/';
    return path;
}

void emptyFolder(const QByteArray &folder)
{
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    // A folder that cannot be listed gives an empty list, so nothing in it is removed.
    for (const QByteArray &name : FileSystem::listFolder(prefix).value_or(QByteArrayList())) {
        const QByteArray path = prefix + name;
        // A file or a symbolic link goes at once; a folder, opened up, once it is empty.
        if (FileSystem::removeFile(path) == 0)
            continue;
        const QString decoded = QFile::decodeName(path);
        // Owner read, write and search let a locked folder be listed and emptied; a name that is
        // neither removable nor a folder simply stays.
        QFile::setPermissions(decoded, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QFileInfo(decoded).isDir()) {
            emptyFolder(path);
            QDir().rmdir(decoded);
        }
    }
}

QString errorText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &error) {
        return error.text();
    }
    return {};
}
