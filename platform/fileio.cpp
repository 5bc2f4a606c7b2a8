// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fileio.h"

#include "platform/filedescriptor.h"

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void closeFileDescriptor(int fd)
{
    if (fd >= 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
}

namespace {

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool fillFile(int fd, const QByteArray &data, unsigned mode)
{
    return writeAll(fd, data.constData(), data.size()) && ::fchmod(fd, mode_t(mode)) == 0
        && ::fsync(fd) == 0;
}

namespace {

// The random part of a temporary name: 64 bits in base 36, or mkostemp's six letters.
constexpr qsizetype maxRandomPart = 13;

// Gives the unnamed file open at fd a fresh name that begins with stem, in its own folder; an
// empty array when it cannot be named (without /proc, say).
QByteArray linkUnnamed(int fd, const QByteArray &stem)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name
            = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW)
            == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return {};
}

} // namespace

int writeFileAtomically(const QByteArray &path, const QByteArray &data)
{
    return writeFileAtomically(path, data, -1);
}

int writeFileAtomically(const QByteArray &path, const QByteArray &data, int forcedMode)
{
    QByteArray target = path;

    // Write through a symbolic link to the file it names.
    char resolved[PATH_MAX];
    if (::realpath(target.constData(), resolved))
        target = resolved;

    mode_t mode = 0666;
    struct stat st;
    if (::stat(target.constData(), &st) == 0) {
        // A folder is refused as the system refuses to write one, any other kind that is no
        // regular file (a FIFO, a device, a socket) like a file without rights: renaming the new
        // file over it would replace it.
        if (!S_ISREG(st.st_mode))
            return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        // A file without any write permission is read-only, even for a user that could
        // override it.
        if ((st.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0)
            return EACCES;
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return errno;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (forcedMode >= 0)
        mode = mode_t(forcedMode) & 07777;

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    const QByteArray name = slash >= 0 ? target.mid(slash + 1) : target;
    // The new text is written into a file that has no name until it is whole, so that a crash
    // or a kill meanwhile leaves nothing behind; it is named only to be renamed over the old
    // file. Where the file system has no unnamed files, it is written under its temporary name.
    // The temporary name starts with the file's own name, cut short so that with its dot and
    // the random part behind it it stays within the longest name a folder can hold.
    const QByteArray stem = folder + '.' + name.left(NAME_MAX - maxRandomPart - 2) + '.';
    QByteArray temp;
    {
        FileDescriptor unnamed(::open(
            folder.isEmpty() ? "." : folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (unnamed.get() >= 0) {
            if (!fillFile(unnamed.get(), data, mode))
                return errno;
            temp = linkUnnamed(unnamed.get(), stem);
            if (!temp.isEmpty() && ::close(unnamed.release()) != 0) {
                const int err = errno;
                ::unlink(temp.constData());
                return err;
            }
        }
    }
    if (temp.isEmpty()) {
        temp = stem + "XXXXXX";
        FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
        if (fd.get() < 0)
            return errno;
        if (!fillFile(fd.get(), data, mode) || ::close(fd.release()) != 0) {
            const int err = errno;
            ::unlink(temp.constData());
            return err;
        }
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return err;
    }
    return 0;
}
