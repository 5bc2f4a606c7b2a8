// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/windowservices.h"

#include <QMainWindow>
#include <memory>

class TaskRun;

// The interrupt window of a task file's run: a black caption bar in the top-left corner, above
// other windows, without a taskbar button, a menu or any control. Closing it stops the run and
// ends the program, as the run's end does.
class RunWindow : public QMainWindow
{
    Q_OBJECT
public:
    // taskFilePath: the task file's name as the bytes the program was given.
    RunWindow(const QByteArray &taskFilePath, const WindowServices &services);
    ~RunWindow() override;

    // Sets the window up and starts the run. Answers false when the program is to end at once,
    // its error shown: the task file is not there, a delay in it is no number, or the start
    // failed in a window that is not to be shown.
    bool start();

    // The program's status once the window is done: 1 when the run could not start, 0 for a run
    // that started, whether it ran to its end or was stopped by closing the window.
    int exitStatus() const { return m_startFailed ? 1 : 0; }

    // Whether the settings have the window shown while the run goes on.
    bool showsWindow() const { return m_visible; }

    TaskRun &run() { return *m_run; }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpWindow();
    bool startRun();
    bool edge(const std::function<void()> &handler);

    QByteArray m_taskFilePath;
    WindowServices m_services;
    std::unique_ptr<TaskRun> m_run;
    // The caption of its boxes: the program's name, and once the window is set up, that a task
    // is running.
    QString m_boxCaption;
    bool m_visible = true;
    bool m_startFailed = false;
};
