#include "platform/filesystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool isExistingFile(const QByteArray &path)
{
    struct stat st;
    return !path.contains('\0') && ::stat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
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

QByteArray fileName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace FileSystem
