#include "platform/atomicfile.h"

#include "platform/error.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(int err, const QString &path)
{
    throw Error(fileErrorText(err, path));
}

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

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

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    QByteArray target = QFile::encodeName(path);

    // Write through a symbolic link to the file it names.
    char resolved[PATH_MAX];
    if (::realpath(target.constData(), resolved))
        target = resolved;

    mode_t mode = 0666;
    struct stat st;
    if (::stat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            fail(EISDIR, path);
        // A file without any write permission is read-only, even for a user that could
        // override it.
        if ((st.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0)
            fail(EACCES, path);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        fail(errno, path);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    const QByteArray name = slash >= 0 ? target.mid(slash + 1) : target;
    QByteArray temp = folder + '.' + name + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, path);

    auto abandon = [&](int err) {
        ::unlink(temp.constData());
        fail(err, path);
    };
    if (!writeAll(fd.get(), data.constData(), data.size()))
        abandon(errno);
    if (::fchmod(fd.get(), mode) != 0)
        abandon(errno);
    if (::fsync(fd.get()) != 0)
        abandon(errno);
    if (::close(fd.release()) != 0)
        abandon(errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        abandon(errno);
}

QByteArray readWholeFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    Fd fd(::open(name.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, path);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        fail(errno, path);
    if (S_ISDIR(st.st_mode))
        fail(EISDIR, path);

    QByteArray data;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        data.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, path);
        }
        if (n == 0)
            break;
        data.append(buffer, n);
    }
    return data;
}
