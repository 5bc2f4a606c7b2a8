// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/taskdocument.h"

#include "platform/timer.h"

#include <algorithm>

TaskDocument::TaskDocument(Timer &recoveryTimer, const RecoveryCopies *recovery, QObject *parent)
    : QObject(parent)
    , m_timer(recoveryTimer)
    , m_recovery(recovery)
{
    m_timer.setEnabled(false);
    m_timer.onTimer = [this] { keepCopy(); };
}

TaskDocument::~TaskDocument()
{
    m_timer.onTimer = nullptr;
    m_timer.setEnabled(false);
}

void TaskDocument::replaceText(const QString &text)
{
    m_text = text;
    // The view hands its text back through setText(), as it shows it.
    emit textReplaced(text);
}

void TaskDocument::load(const QByteArray &taskFilePath)
{
    m_key = taskFilePath;
    replaceText({});
    m_savedText = m_text;
    m_savedVersion = FileVersion();
    const TaskFileBytes file = readTaskFile(taskFilePath);
    QByteArray text;
    loadTaskText(file, text);
    setBytes(text);
    m_savedText = m_text;
    m_savedVersion = FileVersion::of(file.bytes);
    restoreCopy();
}

void TaskDocument::loadNewTask(const QByteArray &taskFilePath, bool keepText)
{
    const QByteArray folderKey = m_key;
    m_key = taskFilePath;
    const QString typed = m_text;
    replaceText({});
    m_encoding = TextEncoding::Utf8;
    m_savedText.clear();
    m_savedVersion = FileVersion::of({});
    if (!keepText)
        return;
    replaceText(typed);
    // The text's copy moves from the folder to its task before the save, which may fail.
    keepCopy();
    if (m_recovery)
        m_recovery->drop(folderKey);
    save();
}

void TaskDocument::openFolder(const QByteArray &folderPath)
{
    m_key = folderPath;
    m_savedText = m_text;
    m_savedVersion = FileVersion();
    restoreCopy();
}

void TaskDocument::forgetTask(const QByteArray &folderPath)
{
    if (m_recovery)
        m_recovery->drop(m_key);
    m_key = folderPath;
    m_savedText.clear();
    m_savedVersion = FileVersion();
}

void TaskDocument::setText(const QString &text, bool typed)
{
    m_text = text;
    if (!typed)
        return;
    // Back to the saved text: the copy goes at once, not a second later, when a kill may have
    // come first and left it to come back as unsaved.
    if (!isEdited()) {
        keepCopy();
        return;
    }
    // A second after the last change; while the typing goes on, five seconds after the first.
    const qint64 now = m_timer.nowMs();
    if (m_uncopiedSinceMs < 0)
        m_uncopiedSinceMs = now;
    const qint64 due = std::min(now + recoveryPauseMs, m_uncopiedSinceMs + recoveryLongestWaitMs);
    m_timer.setEnabled(false);
    m_timer.setInterval(std::max<qint64>(due - now, 1));
    m_timer.setEnabled(true);
}

void TaskDocument::setBytes(const QByteArray &bytes)
{
    replaceText(decodeTaskText(bytes, &m_encoding));
}

void TaskDocument::save()
{
    if (isEdited()) {
        m_savedVersion = FileVersion::of(saveTaskText(m_key, bytes()));
        m_savedText = m_text;
    }
    // Saved: no copy is needed any more. A save that failed left it in place.
    keepCopy();
}

void TaskDocument::keepCopy()
{
    // A copy that cannot be written costs the copy only; the editor goes on.
    m_timer.setEnabled(false);
    m_uncopiedSinceMs = -1;
    if (!m_recovery)
        return;
    if (isEdited())
        m_recovery->keep(m_key, m_savedVersion, bytes());
    else
        m_recovery->drop(m_key);
}

void TaskDocument::restoreCopy()
{
    // Text that the editor had not saved when it last ended: shown in place of the file's and
    // counted as edited, so that the next save writes it. Whether the file changed since or not,
    // the user sees the copy and chooses, by saving it or not; only a copy that was shown goes.
    if (!m_recovery)
        return;
    const std::optional<RecoveredCopy> copy = m_recovery->find(m_key, m_savedVersion);
    if (!copy)
        return;
    // The bytes a save would have written, read back as the file would be after that save.
    setBytes(copy->text);
    if (!isEdited())
        keepCopy();
    else
        emit restored(copy->fileChanged);
}

TaskFileBytes TaskDocument::runBytes() const
{
    return isEdited() ? TaskFileBytes { bytes() + "\r\n" } : readTaskFile(m_key);
}
