// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <utility>

namespace {

// The most memory one allocation could ever get here: the machine's memory and swap. By default
// the kernel refuses a bigger one outright; where it overcommits, reading that much would fill
// the memory before anything failed.
quint64 memoryAndSwap()
{
    struct sysinfo info;
    if (::sysinfo(&info) != 0)
        return std::numeric_limits<quint64>::max();
    return (quint64(info.totalram) + quint64(info.totalswap)) * info.mem_unit;
}

// Why a file of that mode is not read: a folder is refused as the system refuses to read one,
// every other kind that is no regular file the same way as a file without rights.
int refusal(mode_t mode)
{
    if (S_ISREG(mode))
        return 0;
    return S_ISDIR(mode) ? EISDIR : EACCES;
}

class ClosedAtEnd
{
public:
    explicit ClosedAtEnd(int fd)
        : m_fd(fd)
    { }
    ~ClosedAtEnd() { ::close(m_fd); }
    ClosedAtEnd(const ClosedAtEnd &) = delete;
    ClosedAtEnd &operator=(const ClosedAtEnd &) = delete;

private:
    int m_fd;
};

} // namespace

namespace FileSystem {

QByteArray programPath()
{
    // /proc/self/exe has the links resolved already; argv[0] may be relative or a link.
    QByteArray path(PATH_MAX, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), size_t(path.size()));
        if (n < 0)
            return {};
        if (n < path.size()) {
            path.truncate(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

QByteArray programFolder()
{
    const QByteArray path = programPath();
    return path.left(path.lastIndexOf('/') + 1);
}

bool isRegularFile(const QByteArray &path)
{
    struct stat st;
    return !path.contains('\0') && ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isExecutableFile(const QByteArray &path)
{
    return isRegularFile(path) && ::faccessat(AT_FDCWD, path.constData(), X_OK, AT_EACCESS) == 0;
}

int readRegularFile(const QByteArray &path, QByteArray &data)
{
    // The kind is known before the file is opened: opening a FIFO waits for a writer, and
    // opening a device may already do something.
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno;
    if (const int err = refusal(st.st_mode))
        return err;
    // Should the name reach a FIFO by the time it is opened, the open does not wait.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno;
    const ClosedAtEnd closed(fd);
    if (::fstat(fd, &st) != 0)
        return errno;
    if (const int err = refusal(st.st_mode))
        return err;
    const quint64 limit = memoryAndSwap();
    if (quint64(st.st_size) >= limit)
        return ENOMEM;
    // Straight into the array, sized by the file; one byte more tells whether the file grew
    // meanwhile, and then it is read on in doubling steps, within the same limit.
    qsizetype want = qsizetype(st.st_size) + 1;
    QByteArray bytes(want, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + size, size_t(want - size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        size += n;
        if (size == want) {
            if (quint64(size) >= limit)
                return ENOMEM;
            want = size + std::max<qsizetype>(size, 65536);
            bytes.resize(want);
        }
    }
    bytes.resize(size);
    data = std::move(bytes);
    return 0;
}

bool exists(const QByteArray &path)
{
    struct stat st;
    return !path.contains('\0') && ::stat(path.constData(), &st) == 0;
}

std::optional<QByteArrayList> listFolder(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    QByteArrayList names;
    bool failed = false;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name.toByteArray());
    }
    ::closedir(dir);
    if (failed)
        return std::nullopt;
    return names;
}

int createNewFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

int makeFolders(const QByteArray &path)
{
    if (path.isEmpty() || path.contains('\0'))
        return ENOENT;
    // Each '/' after the first character ends a folder that must be there before the next.
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray folder = end < 0 ? path : path.left(end);
        if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
            return errno;
        if (end < 0 || end == path.size() - 1)
            break;
    }
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int removeFile(const QByteArray &path)
{
    return ::unlink(path.constData()) == 0 ? 0 : errno;
}

std::optional<qint64> modificationTime(const QByteArray &path)
{
    struct stat st;
    if (path.contains('\0') || ::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::optional<int> permissions(const QByteArray &path)
{
    struct stat st;
    if (path.contains('\0') || ::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    return int(st.st_mode & 07777);
}

bool isSymbolicLink(const QByteArray &path)
{
    struct stat st;
    return !path.contains('\0') && ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

int createFolders(const QByteArray &path)
{
    if (path.contains('\0'))
        return EINVAL;
    // From the top down: each folder but the last may exist already.
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray folder = slash < 0 ? path : path.left(slash);
        if (!folder.isEmpty() && ::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash < 0 || slash == path.size() - 1)
            break;
    }
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

QByteArray canonicalPath(const QByteArray &path)
{
    if (!path.startsWith('/') || path.contains('\0'))
        return path;
    QByteArray resolved;
    bool there = true;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // Both parts are folders by now: the resolved one's parent is its parent by name.
            resolved.truncate(std::max<qsizetype>(resolved.lastIndexOf('/'), 0));
            continue;
        }
        resolved += '/' + part;
        if (!there)
            continue;
        // One part at a time: the first that is not there ends the resolving, the rest is
        // made below it as folders, which holds no link.
        if (char *real = ::realpath(resolved.constData(), nullptr)) {
            resolved = real;
            std::free(real);
            if (resolved == "/")
                resolved.clear();
        } else {
            there = false;
        }
    }
    return resolved.isEmpty() ? QByteArray("/") : resolved;
}

QByteArray fileName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace FileSystem
