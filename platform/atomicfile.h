#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// Paths are bytes, as the file system holds them.

// Replaces the file at path with data so that, whatever happens meanwhile (a crash, a kill, a
// full disk), the file afterwards is either the old one whole or the new one whole. The new file
// keeps the old one's permissions; a symbolic link is written through, not replaced. A file
// without write permission is refused as the system refuses it. Throws Error(fileErrorText(...)).
void writeFileAtomically(const QByteArray &path, const QByteArray &data);

// Reads the whole file. Throws Error(fileErrorText(...)); a folder gives "File access denied".
QByteArray readWholeFile(const QByteArray &path);

// Hands the file to chunk a piece at a time, in order, until the end or until chunk answers
// false. Throws as readWholeFile.
void readFileChunks(const QByteArray &path, const std::function<bool(QByteArrayView)> &chunk);
