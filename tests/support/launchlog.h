// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <time.h>

// Launch targets for the black-box runs: small programs that write down when they ran, and what
// they saw of one environment variable, into one log.
class LaunchLog
{
public:
    struct Launch
    {
        QString name;
        qint64 atMs; // on the clock of nowMs()
        QByteArray seen; // the variable's value, "<unset>" when it was not there
    };

    LaunchLog(const QString &folder, const QByteArray &variable = "QT_QPA_PLATFORM")
        : m_folder(folder)
        , m_path(folder + QStringLiteral("/launches.log"))
        , m_variable(variable)
    { }

    // The moment now on the stubs' clock: the time since boot, which a step of the wall clock
    // (a time server, a user setting the date) does not move, unlike bash's $EPOCHREALTIME.
    static qint64 nowMs()
    {
        timespec now {};
        clock_gettime(CLOCK_BOOTTIME, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }

    QString path() const { return m_path; }
    void clear() { QFile::remove(m_path); }

    // Writes the stub called name into the folder and answers its path.
    QString stub(const QString &name) const
    {
        const QString path = m_folder + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write a stub");
        // /proc/uptime is the clock of nowMs() to 10 ms, read by a bash builtin, so that the stamp
        // costs no second program.
        file.write("#!/bin/bash\nread -r up rest < /proc/uptime\necho \"" + name.toUtf8()
            + " $up ${" + m_variable + "-<unset>}\" >> '" + m_path.toUtf8() + "'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QList<Launch> launches() const
    {
        QList<Launch> list;
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return list;
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeLast(); // a line that a stub is still writing
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 3)
                list.append({ QString::fromUtf8(fields[0]), qint64(fields[1].toDouble() * 1000),
                    fields[2] });
        }
        return list;
    }

    QStringList names() const
    {
        QStringList list;
        for (const Launch &launch : launches())
            list.append(launch.name);
        return list;
    }

private:
    QString m_folder;
    QString m_path;
    QByteArray m_variable;
};
