#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// Launch targets for the black-box runs: small programs that write down when they ran, and what
// they saw of one environment variable, into one log.
class LaunchLog
{
public:
    struct Launch
    {
        QString name;
        qint64 atMs; // since the epoch
        QByteArray seen; // the variable's value, "<unset>" when it was not there
    };

    LaunchLog(const QString &folder, const QByteArray &variable = "QT_QPA_PLATFORM")
        : m_folder(folder)
        , m_path(folder + QStringLiteral("/launches.log"))
        , m_variable(variable)
    { }

    QString path() const { return m_path; }
    void clear() { QFile::remove(m_path); }

    // Writes the stub called name into the folder and answers its path.
    QString stub(const QString &name) const
    {
        const QString path = m_folder + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write a stub");
        // bash's own clock, so that the stamp costs no second program.
        file.write("#!/bin/bash\necho \"" + name.toUtf8() + " $EPOCHREALTIME ${" + m_variable
            + "-<unset>}\" >> '" + m_path.toUtf8() + "'\n");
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
