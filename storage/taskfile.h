#pragma once

#include <QByteArray>
#include <QList>

// A task file is bytes: pairs of lines, a delay in seconds and then the target to open.
// A line ends at a CR (an LF right behind it belongs to the break); a lone LF stays part of the
// line. The file ends at its physical end or at the first 0x1A byte; one that holds no CR before
// its end has its lines ended by LF alone. A UTF-8 byte-order mark at its start is not read.

// Every reader reads its file once, whole; one that is no regular file (a folder, a FIFO, a
// device, a socket) is refused unopened with "File access denied", one bigger than the memory
// could ever hold with "Out of memory", before any of it is read.

// A task file's bytes, read once, for a caller that walks them more than once: a run from the
// command line counts its items and reads them from the same bytes.
struct TaskFileBytes
{
    QByteArray bytes;
};
TaskFileBytes readTaskFile(const QByteArray &path);

// Reads every item into delays and targets from index 0 on, growing them when they are too
// small, and returns the number of items stored. Throws Error("Invalid numeric input") for a
// delay that is not a number, after the items before it were stored.
int readTaskItems(const QByteArray &path, QList<qint32> &delays, QList<QByteArray> &targets);
int readTaskItems(const TaskFileBytes &file, QList<qint32> &delays, QList<QByteArray> &targets);

// Counts line pairs (a last lone line counts as a pair); never below readTaskItems' result.
int countTaskItems(const QByteArray &path);
int countTaskItems(const TaskFileBytes &file);

// Appends every non-empty line of the file, each followed by CR LF, to text; in front of them
// the file's byte-order mark, if it has one, so that saving the text keeps it. A first line of
// the mark's bytes alone is that mark, without a line break of its own.
void loadTaskText(const QByteArray &path, QByteArray &text);
void loadTaskText(const TaskFileBytes &file, QByteArray &text);

// Replaces the file with text followed by CR LF; answers the bytes the file holds now.
QByteArray saveTaskText(const QByteArray &path, const QByteArray &text);
