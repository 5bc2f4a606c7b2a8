#pragma once

#include <QByteArray>
#include <QObject>

class QLocalServer;

// One running instance per key and user: the editor of a task folder. The instance listens on
// a local socket named after the key's bytes and the user; a later start connects to it, which
// asks it to come to the front. The socket and its lock file lie in XDG_RUNTIME_DIR, or in the
// temporary folder where that is not set.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QByteArray &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the instance, or, where another one runs, asks it to come to the front. Answers
    // whether this process is the instance now. A socket left by an instance that was killed is
    // taken over. Where the socket cannot be made, this process goes on as the instance, alone.
    bool claim();

    // The socket's path: the same for every start with the same key by the same user.
    QString serverName() const { return m_name; }

signals:
    // A later start asked this instance to come to the front.
    void activationRequested();

private:
    bool askRunningInstance() const;
    void listen();

    QString m_name;
    QByteArray m_lockPath;
    QLocalServer *m_server = nullptr;
};
