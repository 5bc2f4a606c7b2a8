#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A file's bytes, written whole or the test ends.
void writeBytes(const QString &path, const QByteArray &bytes);
// A file's bytes, or "<missing>" when it cannot be read.
QByteArray readBytes(const QString &path);
// Removes everything in the folder, sub-folders too, by the names' bytes: QDir and QTemporaryDir
// go by decoded names, which miss a name in a legacy code page.
void emptyFolder(const QByteArray &folder);
// The text of the Error that call throws, or an empty text when it throws none.
QString errorText(const std::function<void()> &call);
