// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/dialogs.h"
#include "app/programwindow.h"
#include "app/windowservices.h"
#include "platform/filesystem.h"
#include "platform/targetprobe.h"
#include "platform/timer.h"
#include "runner/launcher.h"
#include "storage/filetype.h"
#include "storage/recoverycopies.h"
#include "storage/taskfolder.h"

#include <utility>

// Where this build keeps the user's tasks and settings: beside the program for the install of a
// user's own (and the build tree), in the user's own data and config folders for a program that
// is installed for every user.
#ifdef TEMPOLY_SYSTEM_INSTALL
inline constexpr FolderLayout folderLayout = FolderLayout::UserFolders;
#else
inline constexpr FolderLayout folderLayout = FolderLayout::BesideProgram;
#endif

// What the windows use of the outside world, for real: the folders of the tasks and the
// settings, the boxes and the save dialog, the launcher, the desktop's
// opener for the About links, three system timers, the file-type registration and the display
// platform's frames, and the copies of unsaved text in the user's state folder. The program is put
// together here, so this is the one place that finds the task folder.
class SystemServices
{
public:
    explicit SystemServices(TaskFolder taskFolder = chooseTaskFolder(folderLayout))
        : m_taskFolder(std::move(taskFolder))
    {
        m_services.taskFolder = &m_taskFolder;
        m_services.dialogs = &m_dialogs;
        m_services.launcher = &m_launcher;
        m_services.openLink = [this](const QByteArray &link) { m_launcher.openLink(link); };
        m_services.runTimer = &m_runTimer;
        m_services.autoRunTimer = &m_autoRunTimer;
        m_services.recoveryTimer = &m_recoveryTimer;
        // A system-wide install brings the association along with the program, for every user:
        // an entry of the user's own would outlive the package and shadow its files.
        if constexpr (folderLayout == FolderLayout::UserFolders)
            m_services.registerFileType = [] {};
        else
            m_services.registerFileType = &registerFileType;
        m_services.windowsGetFrames = &ProgramWindow::platformFramesWindows;
        m_services.recovery = &m_recovery;
        m_services.targetProbe = &m_targetProbe;
    }
    SystemServices(const SystemServices &) = delete;
    SystemServices &operator=(const SystemServices &) = delete;

    const WindowServices &services() const { return m_services; }
    const TaskFolder &taskFolder() const { return m_taskFolder; }

private:
    const TaskFolder m_taskFolder;
    QtDialogs m_dialogs;
    DesktopLauncher m_launcher;
    SystemTimer m_runTimer;
    SystemTimer m_autoRunTimer;
    SystemTimer m_recoveryTimer;
    const RecoveryCopies m_recovery { recoveryFolder(), recoveryFallbackFolder() };
    const SystemTargetProbe m_targetProbe;
    WindowServices m_services;
};
