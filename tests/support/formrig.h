// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/editorwindow.h"
#include "app/runwindow.h"
#include "platform/targetprobe.h"
#include "storage/recoverycopies.h"
#include "support/fakedialogs.h"
#include "support/faketimer.h"
#include "support/files.h"
#include "support/testfolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QStringList>
#include <memory>

// The program's window with test doubles for its boxes, timers, launches and links, in virtual
// time: the editor without arguments, the run window with a task file's.
struct FormRig
{
    VirtualClock clock;
    FakeTimer timer1 { clock }; // the run's
    FakeTimer timer2 { clock }; // the editor's automatic start
    FakeTimer recoveryTimer { clock }; // the editor's wait to copy its unsaved text
    RecordingLauncher launcher { &clock };
    FakeDialogs dialogs;
    QList<QByteArray> links;
    int registrations = 0;
    // What the start-up's file-type registration does: counts, writing no desktop file.
    std::function<void()> registerFileType = [this] { ++registrations; };
    // The copies of unsaved text: in the state folder of the test's home.
    RecoveryCopies recovery { recoveryFolder() };
    // What targets would do, for the check of a task; the real system unless a test hands one.
    const TargetProbe *probe = &systemProbe;
    SystemTargetProbe systemProbe;
    std::unique_ptr<QMainWindow> form;
    // For a run window: whether its start let the program go on (false: the program ends at
    // once, before its event loop).
    bool started = false;

    // Builds the window as the program entry does, against the test's task folder.
    void create(const QByteArrayList &arguments = {});
    EditorWindow &editor() const;
    RunWindow &runWindow() const;
};

// A window's control, found by its objectName as UI tools find it; fails the test when there
// is none.
template<typename T = QWidget> T *control(const QWidget &window, const char *objectName)
{
    T *found = window.findChild<T *>(QLatin1StringView(objectName));
    if (!found)
        qFatal("the window has no %s", objectName);
    return found;
}

// Whether the program has been asked to end: the event loop that the program runs stops at
// once. Two turns of the loop, so that it waits for nothing.
bool programEnds();
