// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class QSocketNotifier;

// The requests to end that reach the program as signals: SIGTERM (a logout or shutdown through
// systemd, kill), SIGHUP (the terminal went away) and SIGINT (Ctrl+C). While an object of this
// class lives they no longer end the process at once; each one becomes a requested() in the
// event loop, so the program can end as its user would end it, keeping what it must keep. One
// object at a time, made in the thread that runs the application's event loop.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Gives the signals their earlier dispositions back.
    ~TerminationSignals() override;

signals:
    void requested(int signal);

private:
    void readPending();

    int m_read = -1;
    QSocketNotifier *m_notifier = nullptr;
};
