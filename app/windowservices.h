// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <functional>

class Dialogs;
class Launcher;
class RecoveryCopies;
class TaskFolder;
class TargetProbe;
class Timer;

// What the windows use of the outside world; tests hand in doubles.
struct WindowServices
{
    const TaskFolder *taskFolder = nullptr; // where the tasks and the settings file live
    Dialogs *dialogs = nullptr;
    Launcher *launcher = nullptr; // the run's launches
    std::function<void(const QByteArray &)> openLink; // the About links
    Timer *runTimer = nullptr; // drives a run
    Timer *autoRunTimer = nullptr; // counts down the editor's automatic start
    Timer *recoveryTimer = nullptr; // waits to copy the editor's unsaved text
    std::function<void()> registerFileType; // ties task files to the program, at every start
    // Whether a window manager frames our windows: the editor takes its designed place only
    // once it knows the frame, and at once where there will be none.
    std::function<bool()> windowsGetFrames;
    // Where the editor keeps copies of text that no save has reached yet; none when null.
    const RecoveryCopies *recovery = nullptr;
    // What a target would do, for the check of a task.
    const TargetProbe *targetProbe = nullptr;
};
