#include "storage/taskfolder.h"

#include "platform/error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QLatin1StringView taskSuffix(".lst");

} // namespace

QString TaskFolder()
{
    // The path of /proc/self/exe: symbolic links are already resolved, the current folder plays
    // no part.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString TaskFilePath(const QString &name)
{
    return TaskFolder() + name + taskSuffix;
}

QString taskName(const QString &fileName)
{
    return fileName.chopped(std::min<qsizetype>(4, fileName.size()));
}

TaskList ListTasks()
{
    TaskList list;
    DIR *dir = ::opendir(QFile::encodeName(TaskFolder()).constData());
    if (!dir)
        return list;
    bool failed = false;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (name.endsWith(taskSuffix))
            list.names.append(taskName(name));
    }
    ::closedir(dir);
    if (failed)
        list.names.clear();
    list.outcome = failed      ? ListOutcome::Failed
        : list.names.isEmpty() ? ListOutcome::NoFileFound
                               : ListOutcome::Found;
    return list;
}

std::optional<QString> CreateTask(const QString &chosenPath)
{
    const QString fileName = QFileInfo(chosenPath).fileName();
    const QString path = TaskFolder() + fileName;
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return std::nullopt;
        throw Error(fileErrorText(errno, path));
    }
    ::close(fd);
    return taskName(fileName);
}

void DeleteTask(const QString &name)
{
    const QString path = TaskFilePath(name);
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw Error(fileErrorText(errno, path));
}
