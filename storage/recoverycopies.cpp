// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/recoverycopies.h"

#include "platform/filesystem.h"
#include "platform/privatefolder.h"
#include "platform/xdg.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtGlobal>
#include <cstring>
#include <utility>

namespace {

// The first line of a copy: what it is, then the file's version, "none" for no file. A copy
// without it is one of the program's earlier copies, the text alone.
constexpr QByteArrayView header("tempoly copy 1 ");
// The longest first line: the header, a size, a space, 64 hex digits and the LF.
constexpr qint64 maxHeaderSize = 100;

QByteArray withSlash(QByteArray folder)
{
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    return folder;
}

QByteArray copyName(const QByteArray &key)
{
    return QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex() + ".txt";
}

QByteArray versionLine(const FileVersion &version)
{
    if (version.size < 0)
        return header.toByteArray() + "none\n";
    return header.toByteArray() + QByteArray::number(version.size) + ' ' + version.sha256 + '\n';
}

// The version in a copy's first line; nothing when the line is not one that keep() writes.
std::optional<FileVersion> parseVersion(QByteArrayView line)
{
    if (line == "none")
        return FileVersion {};
    const qsizetype space = line.indexOf(' ');
    if (space <= 0 || line.size() - space - 1 != 64)
        return std::nullopt;
    bool ok = false;
    const qint64 size = line.first(space).toLongLong(&ok);
    const QByteArrayView hash = line.sliced(space + 1);
    for (const char c : hash) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    if (!ok || size < 0)
        return std::nullopt;
    return FileVersion { size, hash.toByteArray() };
}

} // namespace

FileVersion FileVersion::of(const QByteArray &fileBytes)
{
    return { fileBytes.size(),
        QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex() };
}

RecoveryCopies::RecoveryCopies(QByteArray folder, QByteArray fallback)
    : m_first(withSlash(std::move(folder)))
    , m_fallback(withSlash(std::move(fallback)))
{ }

void RecoveryCopies::say(bool &said, const QByteArray &text) const
{
    if (said)
        return;
    said = true;
    qWarning("tempoly: %s", text.constData());
}

QByteArray RecoveryCopies::folder() const
{
    if (m_chosen)
        return *m_chosen;
    // A folder that is not there yet is made at the first copy, the user's own; one that is
    // there must be the user's alone already. A folder that fails is left as it is: its copies
    // may be anyone's, and making it ours would not make them so.
    const auto usable = [](const QByteArray &folder, QByteArray *problem) {
        bool missing = false;
        return PrivateFolder::open(folder, false, problem, &missing).has_value() || missing;
    };
    QByteArray problem;
    if (usable(m_first, &problem)) {
        m_chosen = m_first;
    } else {
        QByteArray fallbackProblem;
        if (!m_fallback.isEmpty() && m_fallback != m_first
            && usable(m_fallback, &fallbackProblem)) {
            m_chosen = m_fallback;
            say(m_saidFolder,
                problem + "; the copies of unsaved text go to " + m_fallback + " instead");
        } else {
            m_chosen = QByteArray();
            say(m_saidFolder,
                problem + (fallbackProblem.isEmpty() ? QByteArray() : "; " + fallbackProblem)
                    + "; no copies of unsaved text are kept");
        }
    }
    return *m_chosen;
}

QByteArray RecoveryCopies::copyPath(const QByteArray &key) const
{
    const QByteArray in = folder();
    return in.isEmpty() ? QByteArray() : in + copyName(key);
}

bool RecoveryCopies::keep(
    const QByteArray &key, const FileVersion &base, const QByteArray &text) const
{
    const QByteArray in = folder();
    if (in.isEmpty())
        return false;
    QByteArray problem;
    std::optional<PrivateFolder> copies = PrivateFolder::open(in, true, &problem);
    if (copies) {
        const int err = copies->writeFile(copyName(key), versionLine(base) + text);
        if (err == 0)
            return true;
        problem = in + ": " + std::strerror(err);
        // The copy there is older than the text: it must not come back as the latest.
        [[maybe_unused]] const int removed = copies->removeFile(copyName(key));
    }
    say(m_saidWrite, "the copies of unsaved text cannot be written: " + problem);
    return false;
}

void RecoveryCopies::drop(const QByteArray &key) const
{
    const QByteArray in = folder();
    if (in.isEmpty())
        return;
    QByteArray problem;
    if (const std::optional<PrivateFolder> copies = PrivateFolder::open(in, false, &problem))
        [[maybe_unused]]
        const int removed = copies->removeFile(copyName(key));
}

std::optional<RecoveredCopy> RecoveryCopies::find(
    const QByteArray &key, const FileVersion &current) const
{
    const QByteArray in = folder();
    if (in.isEmpty())
        return std::nullopt;
    QByteArray problem;
    const std::optional<PrivateFolder> copies = PrivateFolder::open(in, false, &problem);
    if (!copies)
        return std::nullopt;
    QByteArray data;
    qint64 copyTime = 0;
    const qint64 limit = std::max<qint64>(current.size, 0) + maxGrowth + maxHeaderSize;
    if (copies->readFile(copyName(key), limit, data, &copyTime) != 0)
        return std::nullopt;
    // No text the editor shows holds a NUL.
    if (data.contains('\0'))
        return std::nullopt;
    RecoveredCopy copy;
    if (data.startsWith(header)) {
        const qsizetype end = data.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        const std::optional<FileVersion> base
            = parseVersion(QByteArrayView(data).sliced(header.size(), end - header.size()));
        if (!base)
            return std::nullopt;
        copy.text = data.mid(end + 1);
        copy.fileChanged = !(*base == current);
    } else {
        // An earlier copy tells no version; a file written after it has changed since.
        const std::optional<qint64> fileTime = FileSystem::modificationTime(key);
        copy.text = std::move(data);
        copy.fileChanged = fileTime && *fileTime >= copyTime;
    }
    return copy;
}

QByteArray recoveryFolder()
{
    return QFile::encodeName(Xdg::stateHome()) + "/tempoly/";
}

QByteArray recoveryFallbackFolder()
{
    return Xdg::homeFolder() + "/.local/state/tempoly/";
}
