#pragma once

#include "app/Unit1.h"
#include "app/application.h"
#include "support/fakedialogs.h"
#include "support/faketimer.h"
#include "support/files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <memory>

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

// The program's folder (where tasks and settings live) in a test: the test binary's own folder,
// which the test runner makes fresh for every run. Empties it of tasks and settings.
QString cleanProgramFolder();
