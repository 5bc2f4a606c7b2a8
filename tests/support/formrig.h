#pragma once

#include "app/Unit1.h"
#include "app/application.h"
#include "storage/recoverycopies.h"
#include "support/fakedialogs.h"
#include "support/faketimer.h"
#include "support/files.h"
#include "support/testfolders.h"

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
    // The copies of unsaved text: in the state folder of the test's home.
    RecoveryCopies recovery { recoveryFolder() };
    std::unique_ptr<TForm1> form;

    // Builds the window, against the test's task folder.
    void create(const QByteArrayList &arguments = {});
};
