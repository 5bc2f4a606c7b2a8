#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Ties "*.lst" files to this program for the user's desktop: a MIME type of ours, a desktop
// entry that starts the executable with the file's path, and that entry as the type's default
// application. Files already right are left alone. Throws Error("Failed to set data for ''")
// when a write is refused; the files after it are not written.
void RegisterFileType();

// What RegisterFileType writes: the desktop entry "tempoly.desktop" that starts the executable at
// executablePath with the opened file, and the MIME package "tempoly.xml". The install writes
// the same files, so that a start finds them already right.
QByteArray desktopEntryText(QByteArrayView executablePath);
QByteArray mimePackageText();
