#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A start that finds an instance waits this long for the connection; an instance that hangs
// must not keep the start from ending.
constexpr int answerTimeoutMs = 2000;

QByteArray runtimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QFile::encodeName(QDir::tempPath()) : runtime;
}

// Holds an exclusive lock on a file while it lives; with no lock where the file cannot be
// opened. The lock goes with the process, however it ends.
class FileLock
{
public:
    explicit FileLock(const QByteArray &path)
        : m_fd(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd;
};

} // namespace

SingleInstance::SingleInstance(const QByteArray &key, QObject *parent)
    : QObject(parent)
{
    // A path of its own keeps the name short whatever the key's length (a socket's path has
    // room for 107 bytes), and free of the key's bytes.
    const QByteArray base = runtimeFolder() + "/tempoly-"
        + QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32) + '-'
        + QByteArray::number(::getuid());
    m_name = QFile::decodeName(base + ".socket");
    m_lockPath = base + ".lock";
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    // The lock makes the look for an instance and the listening one step: of two starts at the
    // same moment, the second finds the first listening. It is held for moments only.
    const FileLock lock(m_lockPath);
    if (askRunningInstance())
        return false;
    listen();
    return true;
}

bool SingleInstance::askRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // A socket whose instance was killed refuses the connection at once.
    if (!socket.waitForConnected(answerTimeoutMs))
        return false;
    // The request waits in the connection until the instance's event loop takes it: this start
    // need not wait for that.
    socket.write("activate\n");
    socket.waitForBytesWritten(answerTimeoutMs);
    return true;
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // What is left under the name is a killed instance's: no instance answered on it.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name)) {
        delete m_server;
        m_server = nullptr;
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->readAll();
            emit activationRequested();
            socket->disconnectFromServer();
        }
    });
}
