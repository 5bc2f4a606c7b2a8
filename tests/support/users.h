// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

// A user of the machine's own, made for one test (useradd, which needs root) and removed with
// it, for what another user can do to this one. Its name is new at each test run.
class MachineUser
{
public:
    MachineUser()
        : m_name(
            "tempoly-h3-" + QByteArray::number(QRandomGenerator::global()->bounded(1u << 30), 36))
    {
        if (::geteuid() != 0)
            return;
        QProcess add;
        add.start(QStringLiteral("useradd"),
            { QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                QStringLiteral("/usr/sbin/nologin"), QStringLiteral("--user-group"),
                QString::fromLatin1(m_name) });
        if (!add.waitForFinished(30'000) || add.exitStatus() != QProcess::NormalExit
            || add.exitCode() != 0)
            return;
        m_added = true;
        if (const passwd *entry = ::getpwnam(m_name.constData())) {
            m_uid = entry->pw_uid;
            m_gid = entry->pw_gid;
        }
    }
    ~MachineUser()
    {
        if (!m_added)
            return;
        QProcess remove;
        remove.start(QStringLiteral("userdel"), { QString::fromLatin1(m_name) });
        remove.waitForFinished(30'000);
    }
    MachineUser(const MachineUser &) = delete;
    MachineUser &operator=(const MachineUser &) = delete;

    // Whether the user is there to be used.
    bool made() const { return m_added && m_uid != uid_t(-1); }
    const QByteArray &name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Makes this process the user, for good: for a forked child (inChild). Answers whether it is.
    bool become() const
    {
        return ::setgroups(0, nullptr) == 0 && ::setgid(m_gid) == 0 && ::setuid(m_uid) == 0
            && ::geteuid() == m_uid;
    }

private:
    QByteArray m_name;
    bool m_added = false;
    uid_t m_uid = uid_t(-1);
    gid_t m_gid = gid_t(-1);
};
