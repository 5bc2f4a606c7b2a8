// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/formrig.h"

#include "app/programwindow.h"

#include <QCoreApplication>

void FormRig::create(const QByteArrayList &arguments)
{
    // The services point at the rig's own members; form is declared after them, so the window is
    // destroyed before the doubles it uses.
    WindowServices services;
    services.taskFolder = &testTaskFolder();
    services.dialogs = &dialogs;
    services.launcher = &launcher;
    services.openLink = [this](const QByteArray &link) { links.append(link); };
    services.runTimer = &timer1;
    services.autoRunTimer = &timer2;
    services.recoveryTimer = &recoveryTimer;
    services.registerFileType = [this] { registerFileType(); };
    services.windowsGetFrames = &ProgramWindow::platformFramesWindows;
    services.recovery = &recovery;
    services.targetProbe = probe;
    // The old window goes before the new one is built, so two windows never share the timers and
    // boxes.
    form.reset();
    // An end that an earlier window asked for is spent here, before this window can ask.
    (void)programEnds();
    if (arguments.isEmpty()) {
        form = std::make_unique<EditorWindow>(services);
        started = true;
        return;
    }
    // Only the first argument, the task file, is used.
    auto window = std::make_unique<RunWindow>(arguments.constFirst(), services);
    RunWindow &run = *window;
    form = std::move(window);
    started = run.start();
}

EditorWindow &FormRig::editor() const
{
    auto *window = qobject_cast<EditorWindow *>(form.get());
    if (!window)
        qFatal("no editor was built");
    return *window;
}

RunWindow &FormRig::runWindow() const
{
    auto *window = qobject_cast<RunWindow *>(form.get());
    if (!window)
        qFatal("no run window was built");
    return *window;
}

bool programEnds()
{
    // Shared, because the queued call can still be pending when this returns and only runs in a
    // later loop; it then finds true and does nothing.
    auto returned = std::make_shared<bool>(false);
    // Two queued turns: whatever is already posted, such as the program's own quit, runs first. If
    // the loop is still running at the second turn, exit(1) stops it and the answer is false.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [returned] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [returned] {
                    if (!*returned)
                        QCoreApplication::exit(1);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    const int status = QCoreApplication::exec();
    *returned = true;
    // A program that ends with a nonzero status also gives false.
    return status == 0;
}
