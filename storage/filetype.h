// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Ties "*.lst" files to this program for the user's desktop: a MIME type of ours, the
// association entry "tempoly-open.desktop" that starts this executable with the file's path and
// that menus do not show, and that entry as the type's default application, so that the copy
// started last opens task files. The menu entry "tempoly.desktop" is the install's; what earlier
// starts wrote under its ID is taken away. Files already right are left alone. Throws
// Error("Failed to set data for ''") when a write is refused; the files after it are not written.
void registerFileType();

// The files the install puts in place for the executable at executablePath: the menu entry
// "tempoly.desktop" that opens the editor, and what registerFileType writes, the association
// entry and the MIME package "tempoly.xml", so that a start of the installed program finds them
// right.
QByteArray menuEntryText(QByteArrayView executablePath);
QByteArray associationEntryText(QByteArrayView executablePath);
QByteArray mimePackageText();
