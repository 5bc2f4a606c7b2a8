// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <optional>

// The version of a task file that a copy of the editor's text was made from: the file's size and
// a hash of its bytes. Times say nothing here: a clock that is off, `cp -p` or a restore give a
// file any time.
struct FileVersion
{
    qint64 size = -1; // -1: no file, as for the first task before it is made
    QByteArray sha256; // in hex

    static FileVersion of(const QByteArray &fileBytes);
    bool operator==(const FileVersion &) const = default;
};

// A copy as the next start finds it.
struct RecoveredCopy
{
    QByteArray text; // the bytes a save would write
    bool fileChanged = false; // the file is no longer the version the copy was made from
};

// Copies of the editor's text that no save has reached yet, so that a crash, a kill or a power
// cut does not take what was typed since. One file per task file, named by a hash of the task
// file's path, so that a task named in any bytes, in any task folder, has a copy of its own; the
// text typed before a folder has its first task goes by the folder's path. A copy holds a line
// with the version of the file it was made from, then the bytes that saving the text would write.
//
// The copies live in a folder of the user's alone (PrivateFolder): a name that anyone can work
// out must not let another user read what was typed, plant a text or lead a write elsewhere.
// Nothing here throws: a copy that cannot be written or read is only a copy lost, said once on
// standard error.
class RecoveryCopies
{
public:
    // The copies in folder; where that is not the user's alone, in fallback, checked the same
    // way, or nowhere. Neither folder is made before the first copy, nor ever repaired.
    explicit RecoveryCopies(QByteArray folder, QByteArray fallback = {});

    // The folder that holds the copies, with a trailing '/', or nothing when no folder may. Chosen
    // at the first call, and said once on standard error when it is not the first choice.
    QByteArray folder() const;
    QByteArray copyPath(const QByteArray &key) const;

    // Writes the copy for key (a task file's path, or the task folder's), made from the file's
    // version base, atomically. Where it cannot be written, the previous copy goes as well, so
    // that no older text comes back as the latest. Answers whether it was written.
    bool keep(const QByteArray &key, const FileVersion &base, const QByteArray &text) const;
    // Removes the copy, if there is one.
    void drop(const QByteArray &key) const;
    // The copy for key, when there is one that the editor can show, compared with the version of
    // the file now. Nothing is removed: a copy goes only once its text was shown. A copy that is
    // another user's, a link, no regular file, holds a NUL byte or is far bigger than the file is
    // not taken.
    std::optional<RecoveredCopy> find(const QByteArray &key, const FileVersion &current) const;

    // How much bigger than its file a copy may be: the editor takes about a second to show a
    // mebibyte on one line, and a start must not stall on a planted copy.
    static constexpr qint64 maxGrowth = 1024 * 1024;

private:
    void say(bool &said, const QByteArray &text) const;

    QByteArray m_first; // with a trailing '/'
    QByteArray m_fallback;
    mutable std::optional<QByteArray> m_chosen;
    mutable bool m_saidFolder = false;
    mutable bool m_saidWrite = false;
};

// Where the program keeps them: the user's state folder's "tempoly", and where that is not the
// user's alone (a state folder shared with others), the one below the home folder.
QByteArray recoveryFolder();
QByteArray recoveryFallbackFolder();
