#include "platform/atomicfile.h"

#include "platform/error.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(int err, const QByteArray &path)
{
    throw Error(fileErrorText(err, path));
}

class Fd
{
public:
    explicit Fd(int fd)
        : m_fd(fd)
    { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd &&other) noexcept
        : m_fd(other.release())
    { }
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

// Writes data into the file open at fd, gives it mode and brings it to the disk; errno tells
// why not.
bool fill(int fd, const QByteArray &data, mode_t mode)
{
    return writeAll(fd, data.constData(), data.size()) && ::fchmod(fd, mode) == 0
        && ::fsync(fd) == 0;
}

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

void writeFileAtomically(const QByteArray &path, const QByteArray &data)
{
    QByteArray target = path;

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
    // The new text is written into a file that has no name until it is whole, so that a crash
    // or a kill meanwhile leaves nothing behind; it is named only to be renamed over the old
    // file. Where the file system has no unnamed files, it is written under its temporary name.
    // The temporary name starts with the file's own name, cut short so that with its dot and
    // the random part behind it it stays within the longest name a folder can hold.
    const QByteArray stem = folder + '.' + name.left(NAME_MAX - maxRandomPart - 2) + '.';
    QByteArray temp;
    {
        Fd unnamed(::open(
            folder.isEmpty() ? "." : folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (unnamed.get() >= 0) {
            if (!fill(unnamed.get(), data, mode))
                fail(errno, path);
            temp = linkUnnamed(unnamed.get(), stem);
            if (!temp.isEmpty() && ::close(unnamed.release()) != 0) {
                const int err = errno;
                ::unlink(temp.constData());
                fail(err, path);
            }
        }
    }
    if (temp.isEmpty()) {
        temp = stem + "XXXXXX";
        Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
        if (fd.get() < 0)
            fail(errno, path);
        if (!fill(fd.get(), data, mode) || ::close(fd.release()) != 0) {
            const int err = errno;
            ::unlink(temp.constData());
            fail(err, path);
        }
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail(err, path);
    }
}

namespace {

// Opens path for reading; a folder is refused as the system refuses to read one.
Fd openForReading(const QByteArray &path, struct stat &st)
{
    Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, path);
    if (::fstat(fd.get(), &st) != 0)
        fail(errno, path);
    if (S_ISDIR(st.st_mode))
        fail(EISDIR, path);
    return fd;
}

// Reads into buffer, answering the bytes read: fewer than asked only at the end of the file.
qsizetype readSome(int fd, char *buffer, qsizetype size, const QByteArray &path)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, path);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

QByteArray readWholeFile(const QByteArray &path)
{
    struct stat st;
    const Fd fd = openForReading(path, st);
    // Straight into the array, sized by the file; one byte more tells whether the file grew
    // meanwhile. A file that did, or whose size says nothing (a pipe), is read in doubling steps.
    qsizetype want = S_ISREG(st.st_mode) ? static_cast<qsizetype>(st.st_size) + 1 : 65536;
    QByteArray data(want, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        size += readSome(fd.get(), data.data() + size, want - size, path);
        if (size < want)
            break;
        want = size + std::max<qsizetype>(size, 65536);
        data.reserve(want);
        data.resize(want);
    }
    data.resize(size);
    return data;
}

void readFileChunks(const QByteArray &path, const std::function<bool(QByteArrayView)> &chunk)
{
    struct stat st;
    const Fd fd = openForReading(path, st);
    char buffer[65536];
    for (;;) {
        const qsizetype n = readSome(fd.get(), buffer, sizeof buffer, path);
        if (n > 0 && !chunk(QByteArrayView(buffer, n)))
            return;
        if (n < qsizetype(sizeof buffer))
            return;
    }
}
