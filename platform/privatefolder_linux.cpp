// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/privatefolder.h"

#include "platform/filedescriptor.h"
#include "platform/filesystem.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray systemError(int err)
{
    return QByteArray(std::strerror(err));
}

} // namespace

std::optional<PrivateFolder> PrivateFolder::open(
    const QByteArray &path, bool create, QByteArray *problem, bool *missing)
{
    if (missing)
        *missing = false;
    if (path.isEmpty() || path.contains('\0')) {
        *problem = "no folder";
        return std::nullopt;
    }
    // The folder itself is never reached through a link: another user could make one lead into
    // a folder of theirs. The folders above it are the user's choice, links or not. A trailing
    // '/' would have the link followed all the same.
    QByteArray name = path;
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    const auto openFolder = [&name] {
        return ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    int fd = openFolder();
    if (fd < 0 && errno == ENOENT && create) {
        if (const int err = FileSystem::createFolders(path)) {
            *problem = path + ": " + systemError(err);
            return std::nullopt;
        }
        fd = openFolder();
    }
    if (fd < 0) {
        const int err = errno;
        if (missing)
            *missing = err == ENOENT;
        struct stat entry
        { };
        if (err == ELOOP || (::lstat(name.constData(), &entry) == 0 && S_ISLNK(entry.st_mode)))
            *problem = path + " is a symbolic link";
        else if (err == ENOTDIR)
            *problem = path + " is not a folder";
        else
            *problem = path + ": " + systemError(err);
        return std::nullopt;
    }
    FileDescriptor folder(fd);
    struct stat status
    { };
    if (::fstat(folder.get(), &status) != 0) {
        *problem = path + ": " + systemError(errno);
        return std::nullopt;
    }
    if (status.st_uid != ::geteuid()) {
        *problem = path + " belongs to another user";
        return std::nullopt;
    }
    if ((status.st_mode & 07777) != 0700) {
        *problem
            = path + " has mode 0" + QByteArray::number(status.st_mode & 07777, 8) + ", not 0700";
        return std::nullopt;
    }
    return PrivateFolder(std::move(folder));
}

int PrivateFolder::readFile(
    const QByteArray &name, qint64 maxSize, QByteArray &data, qint64 *modified) const
{
    // Without waiting: a FIFO opens at once, and is refused below as no regular file.
    FileDescriptor fd(::openat(m_folder.get(), name.constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    struct stat st
    { };
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return EACCES;
    if (st.st_size > maxSize)
        return EFBIG;
    if (modified)
        *modified = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    // One byte more than allowed tells a file that grew meanwhile.
    QByteArray bytes(qsizetype(maxSize) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + size, size_t(bytes.size() - size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        size += n;
    }
    if (size > maxSize)
        return EFBIG;
    bytes.truncate(size);
    data = std::move(bytes);
    return 0;
}

int PrivateFolder::writeFile(const QByteArray &name, const QByteArray &data, bool executable) const
{
    // Written whole under a name of its own first, then renamed over the old file in one step:
    // a crash or a full disk meanwhile leaves the old file as it was.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = '.' + name.left(200) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::openat(m_folder.get(), temp.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    FileDescriptor file(fd);
    // A umask that takes the owner's own bits away would leave less than 0600.
    if (!fillFile(file.get(), data, executable ? 0700 : 0600) || ::close(file.release()) != 0
        || ::renameat(m_folder.get(), temp.constData(), m_folder.get(), name.constData()) != 0) {
        const int err = errno;
        ::unlinkat(m_folder.get(), temp.constData(), 0);
        return err;
    }
    // The rename itself on the disk too.
    ::fsync(m_folder.get());
    return 0;
}

int PrivateFolder::removeFile(const QByteArray &name) const
{
    return ::unlinkat(m_folder.get(), name.constData(), 0) == 0 ? 0 : errno;
}
