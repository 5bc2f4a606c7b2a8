#include "support/files.h"

#include "platform/error.h"

#include <QFile>

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QString errorText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &error) {
        return error.text();
    }
    return {};
}
