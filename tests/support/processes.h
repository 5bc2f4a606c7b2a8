// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// The children of this thread, ended ones included until they are reaped.
inline QSet<pid_t> childProcesses()
{
    QFile file(QStringLiteral("/proc/self/task/%1/children").arg(::gettid()));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read this thread's children");
    QSet<pid_t> pids;
    for (const QByteArray &pid : file.readAll().split(' '))
        if (!pid.trimmed().isEmpty())
            pids.insert(pid.trimmed().toInt());
    return pids;
}

// Runs work in a child process and answers what it returned, or how the child ended when it
// did not end normally. The child is a fork of this one: no exec, so that it may drop rights
// (or limits) it cannot get back.
inline QByteArray inChild(const std::function<QByteArray()> &work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        qFatal("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray answer = work();
        [[maybe_unused]] const ssize_t n
            = ::write(fds[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child ended with status " + QByteArray::number(status) + '>';
    return answer;
}

// Whether the process has a handler of its own for the signal (SigCgt in /proc/PID/status): the
// program sets its one for SIGTERM as its window opens, so that a logout closes the window.
inline bool catchesSignal(qint64 pid, int signal)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}
