// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <functional>
#include <initializer_list>

class Dialogs;
class QMainWindow;
class QWidget;

// What the editor and the run window share: their name, caption and icon, the error box at the
// edge of each event, and the end of the program.
namespace ProgramWindow {

// The program's name: the caption of the editor's message and error boxes.
QString programTitle();

// Names the window as the design does ("Form1") and gives it the designed caption.
void setUp(QMainWindow &window);

// Every size the program's icon is drawn in (data/icons).
inline constexpr std::initializer_list<int> allIconSizes = { 16, 32, 48, 64, 128, 256 };

// Gives the window the program's icon in those of its drawn sizes: images to decode, hand to the
// window system and keep, some milliseconds' work and 4 bytes a pixel.
void setProgramIcon(QWidget &window, std::initializer_list<int> sizes);

// The pale blue of the program's hints, for every tooltip of the program.
void setToolTipColours();

// The edge of an event: runs the handler and shows an Error it raises in the error box, owned
// by the window while it is visible. Answers whether the handler ran to its end.
bool runAtEdge(Dialogs &dialogs, QWidget &window, const QString &caption,
    const std::function<void()> &handler);

// The same edge where nobody is there to answer a box, at the end of the session: the error's
// text goes to standard error instead.
bool runWithoutBox(const std::function<void()> &handler);

// Runs the handler and hands show the text of an Error it raises, as the error box would take
// it before its wording. Answers whether the handler ran to its end.
bool runCatching(
    const std::function<void()> &handler, const std::function<void(const QString &)> &show);

// Ends the program: the event loop stops, also one that has not started yet.
void endProgram();

// Whether the display platform frames windows (offscreen has no window manager).
bool platformFramesWindows();

} // namespace ProgramWindow
