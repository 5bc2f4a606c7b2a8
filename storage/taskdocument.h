// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "storage/recoverycopies.h"
#include "storage/taskfile.h"
#include "storage/textcodec.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class Timer;

// The text of the task being edited: read from its file in its encoding, saved only when it was
// edited, and copied for recovery while it is not saved (a second after the typing stops, five
// seconds after the first change at the latest). Before the folder has a task, the text typed
// there has a copy of the folder's.
//
// A view shows text() and hands every change back through setText(); the document tells it by
// textReplaced() when it put another text in its place (a load, a restored copy).
class TaskDocument : public QObject
{
    Q_OBJECT
public:
    // recovery: where the copies go; none when null.
    TaskDocument(Timer &recoveryTimer, const RecoveryCopies *recovery, QObject *parent = nullptr);
    ~TaskDocument() override;

    // The task file's text. A copy of text not saved when the editor last ended takes its place,
    // counted as edited (restored()). A file that cannot be read throws its error and leaves an
    // empty text, with nothing to save.
    void load(const QByteArray &taskFilePath);
    // A task whose file was just made, empty. With keepText, the text stands (what was typed
    // before the first task): its copy moves to the task, and it is saved.
    void loadNewTask(const QByteArray &taskFilePath, bool keepText);
    // No task: the text as it stands belongs to the folder, and a copy of it comes back.
    void openFolder(const QByteArray &folderPath);
    // The task's file was deleted: its copy goes, and the text belongs to the folder, unsaved.
    void forgetTask(const QByteArray &folderPath);

    QString text() const { return m_text; }
    // The view's text after every change. Typed text is copied for recovery after its pause;
    // text set by the program (typed false) is not.
    void setText(const QString &text, bool typed);
    // The text in its encoding, and new bytes, decoded by the rule of task files.
    QByteArray bytes() const { return encodeTaskText(m_text, m_encoding); }
    void setBytes(const QByteArray &bytes);

    bool isEdited() const { return m_text != m_savedText; }
    // Writes the text to the task's file when it was edited; the copy is no longer needed.
    void save();
    // Brings the copy up to date at once: kept while the text is not saved, gone when it is.
    void keepCopy();
    // The bytes a run of the task started now reads: the text as a save writes it where it was
    // edited, the file as it is where not.
    TaskFileBytes runBytes() const;

signals:
    // The document put text in place of the view's: the view shows it, and hands it back.
    void textReplaced(const QString &text);
    // The text shown is a copy of unsaved text; the file changed since the copy was made.
    void restored(bool fileChanged);

private:
    void replaceText(const QString &text);
    void restoreCopy();

    Timer &m_timer;
    const RecoveryCopies *m_recovery;
    // The task file's path, or before there is a task, the folder's: what the copy is kept for.
    QByteArray m_key;
    QString m_text;
    // The text as it was last read from or saved into the file: the text is saved only when it
    // differs. The text is compared, not a modified flag: a letter typed and deleted again
    // leaves the file's text.
    QString m_savedText;
    FileVersion m_savedVersion; // the file's version that m_savedText came from
    TextEncoding m_encoding = TextEncoding::Utf8;
    static constexpr qint64 recoveryPauseMs = 1000;
    static constexpr qint64 recoveryLongestWaitMs = 5000;
    qint64 m_uncopiedSinceMs = -1; // on the timer's clock; -1 while the copy is current
};
