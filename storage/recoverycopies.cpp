#include "storage/recoverycopies.h"

#include "platform/fileio.h"
#include "platform/filesystem.h"
#include "platform/xdg.h"

#include <QCryptographicHash>
#include <QFile>
#include <utility>

RecoveryCopies::RecoveryCopies(QByteArray folder)
    : m_folder(std::move(folder))
{
    if (!m_folder.endsWith('/'))
        m_folder += '/';
}

QByteArray RecoveryCopies::copyPath(const QByteArray &taskFilePath) const
{
    return m_folder + QCryptographicHash::hash(taskFilePath, QCryptographicHash::Sha256).toHex()
        + ".txt";
}

bool RecoveryCopies::keep(const QByteArray &taskFilePath, const QByteArray &text) const
{
    return FileSystem::createFolders(m_folder) == 0
        && writeFileAtomically(copyPath(taskFilePath), text) == 0;
}

void RecoveryCopies::drop(const QByteArray &taskFilePath) const
{
    [[maybe_unused]] const int failed = FileSystem::removeFile(copyPath(taskFilePath));
}

std::optional<QByteArray> RecoveryCopies::newerCopy(const QByteArray &taskFilePath) const
{
    const QByteArray path = copyPath(taskFilePath);
    const std::optional<qint64> copyTime = FileSystem::modificationTime(path);
    if (!copyTime)
        return std::nullopt;
    // A task file that is gone cannot be loaded, and its copy waits for it.
    const std::optional<qint64> fileTime = FileSystem::modificationTime(taskFilePath);
    if (!fileTime)
        return std::nullopt;
    QByteArray text;
    if (*copyTime <= *fileTime || FileSystem::readRegularFile(path, text) != 0) {
        drop(taskFilePath);
        return std::nullopt;
    }
    return text;
}

QByteArray recoveryFolder()
{
    return QFile::encodeName(Xdg::stateHome()) + "/tempoly/";
}
