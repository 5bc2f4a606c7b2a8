// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <chrono>

class QSocketNotifier;

// One running instance per key and user: the editor of a task folder. The instance listens on
// a local socket named after the key's bytes; a later start connects to it, which asks it to
// come to the front. The socket and its lock file lie in a folder of this user's alone (the
// user's, mode 0700, not a symbolic link), the first of these that is: XDG_RUNTIME_DIR, then
// $XDG_CACHE_HOME/tempoly/runtime (~/.cache/tempoly/runtime), then /tmp/runtime-<user> where the
// socket's path would not fit in that one.
// The socket is a plain one of our own, not Qt's QLocalServer: Qt Network and the Kerberos and
// proxy libraries that it loads cost every start 1 MiB of memory, a task file's run too.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key: the task folder, whose bytes also go into claim()'s error text.
    explicit SingleInstance(const QByteArray &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the instance, or, where another one runs, asks it to come to the front. Answers
    // whether this process is the instance now. A socket left by an instance that was killed is
    // taken over. Throws Error, saying why, where it cannot make sure that no other instance
    // runs: no private folder, a lock that another process holds without answering, a socket
    // that cannot be made. It never waits longer than lockTimeout() for the lock.
    bool claim();

    // How long claim() waits for a lock that another start holds: 6 s unless set otherwise.
    std::chrono::milliseconds lockTimeout() const { return m_lockTimeout; }
    void setLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }

    // The socket's and the lock's paths: the same for every start with the same key by the same
    // user in the same environment; empty where there is no private folder.
    QString serverName() const { return m_name; }
    QByteArray lockPath() const { return m_lockPath; }

signals:
    // A later start asked this instance to come to the front.
    void activationRequested();

private:
    [[noreturn]] void fail(const QByteArray &reason) const;
    bool askRunningInstance() const;
    void listen();

    QByteArray m_key;
    QByteArray m_folderProblem;
    QByteArray m_socketPath;
    QString m_name;
    QByteArray m_lockPath;
    int m_listener = -1;
    QSocketNotifier *m_listening = nullptr;
    std::chrono::milliseconds m_lockTimeout;
};
