#pragma once

#include "app/Unit1.h"
#include "app/application.h"
#include "storage/taskfolder.h"
#include "support/fakedialogs.h"
#include "support/faketimer.h"
#include "support/files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <memory>

// The folder that holds the window's tasks and settings in a test: a temporary folder of the
// test process, made at its first use.
const TaskFolder &testTaskFolder();

// Empties the test's task folder of everything in it and answers its path, with a trailing '/'.
QString cleanTaskFolder();

// The main window with test doubles for its boxes, timers, launches and links, in virtual time.
struct FormRig
{
    VirtualClock clock;
    FakeTimer timer1 { clock };
    FakeTimer timer2 { clock };
    RecordingLauncher launcher { &clock };
    FakeDialogs dialogs;
    QList<QByteArray> links;
    int registrations = 0;
    // What the start-up's file-type registration does: counts, writing no desktop file.
    std::function<void()> registerFileType = [this] { ++registrations; };
    std::unique_ptr<TForm1> form;

    void create(const QByteArrayList &arguments = {})
    {
        Application = TApplication();
        FormServices services;
        services.taskFolder = &testTaskFolder();
        services.dialogs = &dialogs;
        services.launcher = &launcher;
        services.openLink = [this](const QByteArray &link) { links.append(link); };
        services.timer1 = &timer1;
        services.timer2 = &timer2;
        services.registerFileType = [this] { registerFileType(); };
        services.windowsGetFrames = &platformFramesWindows;
        form = std::make_unique<TForm1>(arguments, services);
    }
};
