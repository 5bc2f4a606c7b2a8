// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/runwindow.h"

#include "app/dialogs.h"
#include "app/programwindow.h"
#include "platform/filesystem.h"
#include "platform/timer.h"
#include "runner/taskrun.h"
#include "storage/settings.h"
#include "storage/taskfile.h"
#include "storage/textcodec.h"

#include <QCloseEvent>
#include <QLayout>

using namespace ProgramWindow;

RunWindow::RunWindow(const QByteArray &taskFilePath, const WindowServices &services)
    : m_taskFilePath(taskFilePath)
    , m_services(services)
    , m_run(std::make_unique<TaskRun>(*services.runTimer, *services.launcher))
    , m_boxCaption(programTitle())
{
    setUp(*this);
    connect(m_run.get(), &TaskRun::finished, this, &QWidget::close);
}

RunWindow::~RunWindow() = default;

bool RunWindow::start()
{
    bool goesOn = true;
    const bool started = edge([this, &goesOn] {
        setToolTipColours();
        m_services.registerFileType();
        setUpWindow();
        try {
            goesOn = startRun();
        } catch (const InvalidDelay &) {
            // Nothing has started and nothing will: the program ends after the error box, as
            // for a missing file, instead of leaving the window to be closed by hand.
            goesOn = false;
            throw;
        }
    });
    m_startFailed = !started || !goesOn;
    // An invisible window could never be closed: a start that failed ends the program once its
    // error has been shown.
    return goesOn && (started || m_visible);
}

void RunWindow::setUpWindow()
{
    setWindowFlags(
        Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const QString running = tr(" 正在运行任务...");
    m_boxCaption += running;
    setWindowTitle(windowTitle() + running);
    if (layout())
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(0, 0);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // An X window of no height is never mapped: one pixel below the caption bar instead. The
    // frame, caption bar included, goes into the corner, and it is not resizable. KWin shows no
    // less than its frame's borders together, whatever the size hints say: under Breeze the
    // client is as high as the title bar above it (222 x 41 below a caption of 41 pixels, and
    // 222 x 29 below one of 29, whether the window is a utility window or a normal one).
    setFixedSize(222, 1);
    move(0, 0);
    m_visible = readShowRunWindow(*m_services.taskFolder);
}

bool RunWindow::startRun()
{
    // Only a regular file is one: a folder, a FIFO, a device or a socket is not.
    if (!FileSystem::isRegularFile(m_taskFilePath)) {
        m_services.dialogs->message(this, m_boxCaption,
            tr("文件\"%1\"不存在!").arg(decodeFileName(FileSystem::fileName(m_taskFilePath))));
        return false;
    }
    m_run->start(m_taskFilePath);
    // A window that is not shown needs no icon. A first item that is due at once (10 ms for a
    // delay of 0) goes before it: the icon is some milliseconds' work.
    if (m_visible) {
        // Only the sizes of its caption, at one to three times the size: a tool window has no
        // taskbar button. The large ones would stay decoded for as long as the run waits, half a
        // MiB or more of the program's peak memory.
        const auto setIcon = [this] { setProgramIcon(*this, { 16, 32, 48 }); };
        if (m_run->nextItemDueMs() - m_services.runTimer->nowMs() < 100)
            connect(m_run.get(), &TaskRun::itemLaunched, this, setIcon, Qt::SingleShotConnection);
        else
            QMetaObject::invokeMethod(this, setIcon, Qt::QueuedConnection);
    }
    return true;
}

void RunWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The window has no taskbar button to bring it back by, and the run would go on out of
    // sight; yet some window managers (openbox) offer to minimise any window. It comes back at
    // once, where it was, after the window system has done with the change.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(this, &QWidget::showNormal, Qt::QueuedConnection);
}

void RunWindow::closeEvent(QCloseEvent *event)
{
    m_run->stop();
    event->accept();
    QMainWindow::closeEvent(event);
    // A tool window, which Qt does not count as the last window.
    endProgram();
}

bool RunWindow::edge(const std::function<void()> &handler)
{
    return runAtEdge(*m_services.dialogs, *this, m_boxCaption, handler);
}
