#include "support/formrig.h"

#include "storage/taskfolder.h"

#include <QDirIterator>

QString cleanProgramFolder()
{
    const QString folder = QFile::decodeName(TaskFolder());
    QDir dir(folder);
    for (const QString &name :
        dir.entryList({ QStringLiteral("*.lst"), QStringLiteral("Tempoly.ini") },
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile::setPermissions(
            folder + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFileInfo(folder + name).isDir() ? QDir(folder + name).removeRecursively()
                                         : QFile::remove(folder + name);
    }
    return folder;
}
