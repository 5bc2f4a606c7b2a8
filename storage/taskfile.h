// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QList>
#include <optional>

// A task file is bytes: pairs of lines, a delay in seconds and then the target to open.
// A line ends at a CR (an LF right behind it belongs to the break); a lone LF stays part of the
// line. The file ends at its physical end or at the first 0x1A byte; one that holds no CR before
// its end has its lines ended by LF alone. A UTF-8 byte-order mark at its start is not read.

// Every reader reads its file once, whole; one that is no regular file (a folder, a FIFO, a
// device, a socket) is refused unopened with "File access denied", one bigger than the memory
// could ever hold with "Out of memory", before any of it is read.

// A task file's bytes, read once, for a caller that walks them more than once.
struct TaskFileBytes
{
    QByteArray bytes;
};
TaskFileBytes readTaskFile(const QByteArray &path);

// A delay that is not a number. Its text is the error box's, "Invalid numeric input"; the line
// is for the messages that name the place: the delay's line in the file, counted from 1 at the
// line breaks the readers take (CR, CR LF, or LF in a file with no CR).
class InvalidDelay : public Error
{
public:
    explicit InvalidDelay(int line)
        : Error("Invalid numeric input")
        , m_line(line)
    { }
    int line() const { return m_line; }

private:
    int m_line;
};

// A task's items as read from its file, each delay with its target.
struct TaskItems
{
    QList<qint32> delays;
    QList<QByteArray> targets; // as many as delays
    // The delay that is not a number where the reading stopped, after the items above.
    std::optional<InvalidDelay> invalidDelay;
};

// Reads every item in one pass. A delay that is not a number ends the reading: the items before
// it are answered, with the error. A file that cannot be read throws its error, one that holds
// more items than the memory could std::bad_alloc ("Out of memory").
TaskItems readTaskItems(const TaskFileBytes &file);
TaskItems readTaskItems(const QByteArray &path);

// Counts line pairs (a last lone line counts as a pair); never below the items read.
int countTaskItems(const QByteArray &path);
int countTaskItems(const TaskFileBytes &file);

// Appends every non-empty line of the file, each followed by CR LF, to text; in front of them
// the file's byte-order mark, if it has one, so that saving the text keeps it. A first line of
// the mark's bytes alone is that mark, without a line break of its own.
void loadTaskText(const QByteArray &path, QByteArray &text);
void loadTaskText(const TaskFileBytes &file, QByteArray &text);

// Replaces the file with text followed by CR LF; answers the bytes the file holds now.
QByteArray saveTaskText(const QByteArray &path, const QByteArray &text);
