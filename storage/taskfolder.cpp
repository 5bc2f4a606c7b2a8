#include "storage/taskfolder.h"

#include <QCoreApplication>

QString TaskFolder()
{
    // The path of /proc/self/exe: symbolic links are already resolved, the current folder plays
    // no part.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString TaskFilePath(const QString &name)
{
    return TaskFolder() + name + QStringLiteral(".lst");
}
