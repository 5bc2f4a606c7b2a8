// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/singleinstance.h"

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/xdg.h"

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QFile>
#include <QLockFile>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// A start that finds an instance waits this long for the connection; an instance that hangs
// must not keep the start from ending.
constexpr int answerTimeoutMs = 2000;

// A start holds the lock while it looks for the instance and listens: moments, or two answer
// timeouts where an instance hangs. One that holds it longer hangs itself, and this start must
// not hang with it.
constexpr std::chrono::milliseconds defaultLockTimeout(3 * answerTimeoutMs);

// A socket's path has room for 107 bytes and the terminating zero.
constexpr qsizetype maxSocketPath = 107;

QByteArray systemError(int err)
{
    return QByteArray(std::strerror(err));
}

// The user's name in the password database, or the user's number where it has none.
QByteArray userName()
{
    const long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? size_t(bufferSize) : size_t(16384));
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name[0] != '\0')
        return QByteArray(found->pw_name);
    return QByteArray::number(::geteuid());
}

// Why folder cannot hold the lock and a socket whose name has nameLength bytes, or nothing where
// it can. Only this user may reach into it, and by no symbolic link: another user could take
// the names in it first, or make them lead elsewhere.
QByteArray folderProblem(const QByteArray &folder, qsizetype nameLength)
{
    struct stat status
    { };
    if (::lstat(folder.constData(), &status) != 0)
        return folder + ": " + systemError(errno);
    if (S_ISLNK(status.st_mode))
        return folder + " is a symbolic link";
    if (!S_ISDIR(status.st_mode))
        return folder + " is not a folder";
    if (status.st_uid != ::geteuid())
        return folder + " belongs to another user";
    if ((status.st_mode & 07777) != 0700)
        return folder + " has mode 0" + QByteArray::number(status.st_mode & 07777, 8)
            + ", not 0700";
    if (folder.size() + 1 + nameLength > maxSocketPath)
        return folder + " is too long for a socket's path";
    // The lock and the socket take their names as text.
    if (QFile::encodeName(QFile::decodeName(folder)) != folder)
        return folder + " is not a name in the system's encoding";
    return {};
}

// Makes folder where it is missing, then answers why it cannot hold the lock and the socket, or
// nothing where it can. A folder that is there already is checked as it is, never repaired:
// another user may have made it first, or put something in it while it was open to others.
QByteArray madeFolderProblem(const QByteArray &folder, qsizetype nameLength, bool withParents)
{
    const int made = withParents                 ? FileSystem::createFolders(folder)
        : ::mkdir(folder.constData(), 0700) == 0 ? 0
                                                 : errno;
    if (made != 0 && made != EEXIST)
        return folder + ": " + systemError(made);
    return folderProblem(folder, nameLength);
}

// The first folder that fits, or, where none does, nothing and why in problem. Each is checked
// in full whatever made it.
QByteArray privateFolder(qsizetype nameLength, QByteArray *problem)
{
    QByteArrayList problems;
    // The session's runtime folder, where it is set: made for this, and gone at the logout.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/')) {
        const QByteArray why = madeFolderProblem(runtime, nameLength, false);
        if (why.isEmpty())
            return runtime;
        problems.append(why);
    } else {
        problems.append("XDG_RUNTIME_DIR is not set");
    }
    // A folder below the home: only this user can make it there, so no other user can take its
    // name first, and every start finds it as the last one left it.
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    const QByteArray cache = (cacheHome.startsWith('/') ? cacheHome : Xdg::homeFolder() + "/.cache")
        + "/tempoly/runtime";
    const QByteArray cacheProblem = madeFolderProblem(cache, nameLength, true);
    if (cacheProblem.isEmpty())
        return cache;
    problems.append(cacheProblem);
    // A short one in the temporary folder where that is too long for a socket's path or cannot
    // be made, as Qt makes its own runtime folder. Another user can make it before this user
    // does.
    const QByteArray shortFolder = "/tmp/runtime-" + userName();
    const QByteArray shortProblem = madeFolderProblem(shortFolder, nameLength, false);
    if (shortProblem.isEmpty())
        return shortFolder;
    problems.append(shortProblem);
    *problem = problems.join("; ");
    return {};
}

// What lies under path, by its own entry, never by a symbolic link's target; 0 where nothing.
mode_t entryType(const QByteArray &path)
{
    struct stat status
    { };
    return ::lstat(path.constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// The socket's address; false where the path does not fit in it.
bool socketAddress(const QByteArray &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

} // namespace

SingleInstance::SingleInstance(const QByteArray &key, QObject *parent)
    : QObject(parent)
    , m_key(key)
    , m_lockTimeout(defaultLockTimeout)
{
    // A name of its own keeps the path short whatever the key's length, and free of the key's
    // bytes.
    const QByteArray base
        = "tempoly-" + QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    const QByteArray socketName = base + ".socket";
    const QByteArray folder = privateFolder(socketName.size(), &m_folderProblem);
    if (folder.isEmpty())
        return;
    m_socketPath = folder + '/' + socketName;
    m_name = QFile::decodeName(m_socketPath);
    m_lockPath = folder + '/' + base + ".lock";
}

SingleInstance::~SingleInstance()
{
    if (m_listener < 0)
        return;
    delete m_listening;
    ::close(m_listener);
    ::unlink(m_socketPath.constData());
}

void SingleInstance::fail(const QByteArray &reason) const
{
    throw Error(QByteArray(
        "tempoly: cannot make sure that only one editor runs over " + m_key + ": " + reason)
                    .constData());
}

bool SingleInstance::claim()
{
    if (m_name.isEmpty())
        fail("no folder of this user's alone for its lock: " + m_folderProblem);
    // The lock makes the look for an instance and the listening one step: of two starts at the
    // same moment, the second finds the first listening. It is held for moments only. The lock
    // file's reader would follow a symbolic link, and none of our starts ever makes anything
    // but a file there.
    const mode_t lockType = entryType(m_lockPath);
    if (lockType != 0 && lockType != S_IFREG && ::unlink(m_lockPath.constData()) != 0
        && errno != ENOENT)
        fail(m_lockPath + ": " + systemError(errno));
    QLockFile lock(QFile::decodeName(m_lockPath));
    if (!lock.tryLock(m_lockTimeout)) {
        // An instance that answers is all that this start needs, whoever holds the lock.
        if (askRunningInstance())
            return false;
        switch (lock.error()) {
        case QLockFile::LockFailedError:
            fail(m_lockPath + " is locked by a process that does not answer");
        case QLockFile::PermissionError:
            fail(m_lockPath + ": " + systemError(EACCES));
        default:
            fail(m_lockPath + " cannot be made");
        }
    }
    if (askRunningInstance())
        return false;
    listen();
    return true;
}

bool SingleInstance::askRunningInstance() const
{
    // Only a socket of its own counts: a connection would follow a symbolic link.
    sockaddr_un address;
    if (entryType(m_socketPath) != S_IFSOCK || !socketAddress(m_socketPath, address))
        return false;
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return false;
    const auto closeConnection = qScopeGuard([connection] { ::close(connection); });
    // A socket whose instance was killed refuses the connection at once; one whose instance
    // takes no connections any more keeps it waiting, for as long as the send timeout allows.
    const timeval timeout { answerTimeoutMs / 1000, (answerTimeoutMs % 1000) * 1000 };
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(connection, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return false;
    // The request waits in the connection until the instance's event loop takes it: this start
    // need not wait for that. An instance that has taken the connection already has been asked.
    static const char request[] = "activate\n";
    ::send(connection, request, sizeof request - 1, MSG_NOSIGNAL);
    return true;
}

void SingleInstance::listen()
{
    // What is left under the name is a killed instance's, or no socket at all: no instance
    // answered on it.
    if (::unlink(m_socketPath.constData()) != 0 && errno != ENOENT)
        fail(m_socketPath + ": " + systemError(errno));
    sockaddr_un address;
    if (!socketAddress(m_socketPath, address))
        fail(m_socketPath + ": " + systemError(ENAMETOOLONG));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        fail(m_socketPath + ": " + systemError(errno));
    // The folder is this user's alone, so the socket needs no access rights of its own.
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(listener);
        fail(m_socketPath + ": " + systemError(error));
    }
    m_listener = listener;
    m_listening = new QSocketNotifier(listener, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, [this] {
        // A connection is the request: what it says is not read.
        int connection;
        while ((connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
            ::close(connection);
            emit activationRequested();
        }
    });
}
