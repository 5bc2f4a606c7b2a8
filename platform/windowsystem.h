// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QProcessEnvironment>
#include <optional>

// Which of Qt's window systems the program runs on. A Wayland client can neither place its
// window nor keep it above others, so in a Wayland session that has XWayland (DISPLAY is set)
// the program runs as an X11 client. A platform the user chose (QT_QPA_PLATFORM, -platform)
// always wins, and everywhere else Qt chooses as usual.
namespace WindowSystem {

// The value of QT_QPA_PLATFORM for a program started with this environment and these
// arguments (the program's name first), or nothing to leave the choice to Qt.
std::optional<QByteArray> qtPlatformFor(
    const QProcessEnvironment &environment, const QList<QByteArray> &arguments);

// Whether the window system Qt will take for that environment and those arguments (the
// program's name first) lacks its display: the variables that would name one (DISPLAY,
// WAYLAND_DISPLAY), or nothing where a display is there or the platform needs none (offscreen,
// vnc ...). Without one Qt could only abort.
QByteArrayList missingDisplay(
    const QProcessEnvironment &environment, const QList<QByteArray> &arguments);

// Makes the QApplication that this process is about to create run on qtPlatformFor's answer
// for its own environment and arguments.
void choosePlatform(int argc, char **argv);

// Puts the environment back as it was before choosePlatform, so that the programs we start
// choose for themselves. Call it once the QApplication exists: it has read the variable then.
void restoreEnvironment();

} // namespace WindowSystem
