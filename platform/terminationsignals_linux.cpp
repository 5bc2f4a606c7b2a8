// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/terminationsignals.h"

#include <QSocketNotifier>
#include <array>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> handled { SIGTERM, SIGHUP, SIGINT };

// Written by the handler, read by the notifier. The handler does nothing else: whatever the
// program does about a signal, it does in the event loop.
volatile sig_atomic_t g_writeFd = -1;
std::array<struct sigaction, handled.size()> g_previous;

void onTerminationSignal(int sig)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // A full pipe holds requests enough; losing this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    int fds[2];
    // Close-on-exec, so that no program we start holds them; the write end never blocks the
    // handler.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // The signals keep ending the program as they did.
    m_read = fds[0];
    g_writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // A system call that a signal interrupts goes on: the rest of the program need not expect
    // EINTR because of us.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < handled.size(); ++i)
        ::sigaction(handled[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (m_read < 0)
        return;
    for (size_t i = 0; i < handled.size(); ++i)
        ::sigaction(handled[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_writeFd);
    g_writeFd = -1;
    ::close(m_read);
}

void TerminationSignals::readPending()
{
    unsigned char bytes[64];
    ssize_t n;
    while ((n = ::read(m_read, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit requested(bytes[i]);
    }
}
