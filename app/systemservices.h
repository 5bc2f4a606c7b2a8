#pragma once

#include "app/Unit1.h"
#include "app/dialogs.h"
#include "platform/shell.h"
#include "platform/timer.h"
#include "runner/launcher.h"
#include "storage/filetype.h"

// What the window uses of the outside world, for real: the boxes and the save dialog, the
// launcher, the desktop's opener for the About links, two system timers, the file-type
// registration and the display platform's frames.
class SystemServices
{
public:
    SystemServices()
    {
        m_services.dialogs = &m_dialogs;
        m_services.launcher = &m_launcher;
        m_services.openLink = [](const QByteArray &link) { Shell::openDefault(link); };
        m_services.timer1 = &m_timer1;
        m_services.timer2 = &m_timer2;
        m_services.registerFileType = &RegisterFileType;
        m_services.windowsGetFrames = &platformFramesWindows;
    }
    SystemServices(const SystemServices &) = delete;
    SystemServices &operator=(const SystemServices &) = delete;

    const FormServices &services() const { return m_services; }

private:
    QtDialogs m_dialogs;
    ShellLauncher m_launcher;
    SystemTimer m_timer1;
    SystemTimer m_timer2;
    FormServices m_services;
};
