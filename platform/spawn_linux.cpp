// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/spawn.h"

#include "platform/filesystem.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Written by the SIGCHLD handler, read by the reaper's notifier. Set once, before the handler is
// installed, and never changed.
int g_wakeFd = -1;
struct sigaction g_previousChildAction;

void onChildSignal(int sig, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    const char byte = 0;
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_wakeFd, &byte, 1);
    const struct sigaction &previous = g_previousChildAction;
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        if (previous.sa_flags & SA_SIGINFO)
            previous.sa_sigaction(sig, info, context);
        else
            previous.sa_handler(sig);
    }
    errno = savedErrno;
}

// Starts programs detached from us and reaps them when they end, so that none stays a zombie.
// SIGCHLD wakes a notifier in the application's event loop through a pipe; only our own children
// are then waited for, by pid: other parts of the process (QProcess, for one) reap theirs
// themselves. It holds two descriptors however many children are alive. Used from the thread
// that runs the application's event loop.
class Spawner
{
public:
    static Spawner &instance()
    {
        static Spawner spawner;
        return spawner;
    }

    // Starts program with argv; 0, or the error number of a start that failed (ENOEXEC for a
    // file that is no program). A child that could not start has been reaped already.
    int spawn(const QByteArray &program, const QByteArrayList &arguments, Spawn::Output output)
    {
        watch();
        std::vector<char *> argv;
        argv.reserve(size_t(arguments.size()) + 1);
        for (const QByteArray &argument : arguments)
            argv.push_back(const_cast<char *>(argument.constData()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, program.constData(),
            output == Spawn::Output::Discarded ? &m_quietActions : &m_actions, &m_attributes,
            argv.data(), environ);
        if (failed != 0)
            return failed;
        if (!m_autoReaped)
            m_children.insert(pid);
        if (!m_notifier && !m_autoReaped)
            reap(); // No event loop to wake: catch up on the children that ended so far.
        return 0;
    }

private:
    Spawner()
    {
        // Own session (no controlling terminal, not hung up with ours), default signal mask and
        // dispositions, and no descriptor beyond 0-2: ours are not all close-on-exec.
        ::posix_spawnattr_init(&m_attributes);
        ::posix_spawnattr_setflags(
            &m_attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        sigset_t set;
        sigemptyset(&set);
        ::posix_spawnattr_setsigmask(&m_attributes, &set);
        sigfillset(&set);
        ::posix_spawnattr_setsigdefault(&m_attributes, &set);
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        // A tool whose output nobody reads gets /dev/null for its standard streams.
        ::posix_spawn_file_actions_init(&m_quietActions);
        for (int fd = 0; fd <= 2; ++fd)
            ::posix_spawn_file_actions_addopen(
                &m_quietActions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        ::posix_spawn_file_actions_addclosefrom_np(&m_quietActions, 3);

        struct sigaction current = {};
        ::sigaction(SIGCHLD, nullptr, &current);
        // With SIGCHLD ignored (or SA_NOCLDWAIT) the system reaps every child itself; a handler
        // of ours would take that away from the rest of the process.
        m_autoReaped = current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT);
        if (m_autoReaped)
            return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_autoReaped = true; // Cannot reap: at least do not keep a growing list.
            return;
        }
        m_wakeRead = fds[0];
        g_wakeFd = fds[1];
        struct sigaction action = {};
        action.sa_sigaction = onChildSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
        sigemptyset(&action.sa_mask);
        // Held back until the previous handler, which ours calls on, has been stored.
        sigset_t childSignal, savedMask;
        sigemptyset(&childSignal);
        sigaddset(&childSignal, SIGCHLD);
        ::pthread_sigmask(SIG_BLOCK, &childSignal, &savedMask);
        ::sigaction(SIGCHLD, &action, &g_previousChildAction);
        ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
    }

    // The notifier is the application object's child: it needs that object's event loop and
    // goes away with it.
    void watch()
    {
        if (m_notifier || m_wakeRead < 0)
            return;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || app->thread() != QThread::currentThread())
            return;
        m_notifier = new QSocketNotifier(m_wakeRead, QSocketNotifier::Read, app);
        QObject::connect(m_notifier, &QSocketNotifier::activated, app, [this] { reap(); });
    }

    void reap()
    {
        char buffer[64];
        while (::read(m_wakeRead, buffer, sizeof buffer) > 0) { }
        // Look at the ended children without reaping them: while the first in line is ours it is
        // reaped at once, so each ended child costs one call. A child of someone else waiting to
        // be reaped blocks that path; then every child of ours is asked by pid.
        for (;;) {
            siginfo_t info = {};
            if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
                return;
            if (!m_children.contains(info.si_pid))
                break;
            ::waitpid(info.si_pid, nullptr, WNOHANG);
            m_children.remove(info.si_pid);
        }
        for (auto it = m_children.begin(); it != m_children.end();) {
            const pid_t ended = ::waitpid(*it, nullptr, WNOHANG);
            if (ended == *it || (ended < 0 && errno == ECHILD))
                it = m_children.erase(it);
            else
                ++it;
        }
    }

    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
    posix_spawn_file_actions_t m_quietActions;
    bool m_autoReaped = false;
    int m_wakeRead = -1;
    QPointer<QSocketNotifier> m_notifier;
    QSet<pid_t> m_children;
};

} // namespace

namespace Spawn {

QByteArray findProgram(const QByteArray &name)
{
    const char *env = ::getenv("PATH");
    const QByteArray searchPath = env ? QByteArray(env) : QByteArrayLiteral("/bin:/usr/bin");
    for (const QByteArray &folder : searchPath.split(':')) {
        // An empty entry is the current folder.
        const QByteArray candidate
            = (folder.isEmpty() ? QByteArrayLiteral(".") : folder) + '/' + name;
        if (FileSystem::isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

int startDetached(const QByteArray &program, const QByteArrayList &arguments, Output output)
{
    // An argument ends at a NUL byte: one holding it is not started rather than cut short.
    for (const QByteArray &argument : arguments)
        if (argument.contains('\0'))
            return EINVAL;
    return Spawner::instance().spawn(program, arguments, output);
}

bool refusedAsProgram(int error)
{
    return error == ENOEXEC || error == EACCES;
}

} // namespace Spawn
