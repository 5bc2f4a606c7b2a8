// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/editorwindow.h"

#include "app/checkdialog.h"
#include "app/dialogs.h"
#include "app/loginitemsdialog.h"
#include "app/placement.h"
#include "app/programwindow.h"
#include "app/runcountdown.h"
#include "app/settingsbinding.h"
#include "app/tabcontrol.h"
#include "app/updown.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/timer.h"
#include "runner/launcher.h"
#include "runner/schedule.h"
#include "runner/taskplan.h"
#include "runner/taskrun.h"
#include "storage/filetype.h"
#include "storage/recoverycopies.h"
#include "storage/settings.h"
#include "storage/taskdocument.h"
#include "storage/taskfile.h"
#include "storage/taskfolder.h"
#include "storage/textcodec.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

using namespace ProgramWindow;

EditorWindow::EditorWindow(const WindowServices &services)
    : m_services(services)
    , m_autoRunTimer(*services.autoRunTimer)
    , m_run(std::make_unique<TaskRun>(*services.runTimer, *services.launcher))
    , m_document(std::make_unique<TaskDocument>(*services.recoveryTimer, services.recovery))
    , m_runCountdown(new RunCountdown(*m_run, *services.runTimer, this))
{
    setUp(*this);
    // Every size: its taskbar button, the window switcher and the desktop's overviews show it at
    // any of them, up to 256 pixels on a screen of twice the size.
    setProgramIcon(*this, allIconSizes);
    createControls();
    createMenu();
    connect(m_editor, &QPlainTextEdit::textChanged, this, &EditorWindow::memoEdited);
    connect(m_document.get(), &TaskDocument::textReplaced, this, &EditorWindow::setMemoText);
    connect(m_document.get(), &TaskDocument::restored, this, &EditorWindow::showRestoredNotice);

    m_autoRunTimer.setEnabled(false);
    m_autoRunTimer.setInterval(1000);
    m_autoRunTimer.onTimer = atEdge(&EditorWindow::autoRun);
    connect(m_run.get(), &TaskRun::finished, this, atEdge(&EditorWindow::runFinished));
    connect(m_runCountdown, &RunCountdown::textChanged, m_countdown, &QLabel::setText);
    m_runCountdown->setAutomaticStart(&m_autoRunTimer, [this]() -> std::optional<QString> {
        if (!hasTasks())
            return std::nullopt;
        return m_tasks->tabText(m_tasks->currentIndex());
    });
    connect(m_run.get(), &TaskRun::nextItemDue, this, &EditorWindow::showRunState);
    connect(m_run.get(), &TaskRun::finished, this, &EditorWindow::showRunState);

    edge([this] {
        setToolTipColours();
        m_services.registerFileType();
        startEditor();
    });
    showRunState();
}

EditorWindow::~EditorWindow()
{
    m_autoRunTimer.onTimer = nullptr;
    // The document goes first: its last signals must find the window whole.
    m_document.reset();
}

// ---- Start-up and shut-down ----------------------------------------------------------------

void EditorWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    placeInDesignedFrame();
}

void EditorWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    placeInDesignedFrame();
}

void EditorWindow::placeInDesignedFrame()
{
    // The designed place and size are the outer ones, frame included; the window manager tells
    // the frame only once it has framed the window.
    if (m_framePlaced || !windowHandle() || !isVisible())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull() && m_services.windowsGetFrames())
        return;
    m_framePlaced = true;
    // On a screen too small for it (a high scale on a small screen) it moves in, and shrinks
    // only where moving is not enough: the Exit button must stay within reach.
    setGeometry(fitIntoArea(m_frame, screen()->availableGeometry()).marginsRemoved(frame));
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    // Every way of closing the editor keeps what was typed, as Exit does. When that fails the
    // window stays; the next close goes ahead without the save, so the user can always leave.
    // At the end of the session it goes ahead at once.
    if (hasTasks() && !m_closeSaveFailed && !edge([this] { saveSelectedTask(); })
        && !m_sessionEnding) {
        m_closeSaveFailed = true;
        m_document->keepCopy();
        event->ignore();
        return;
    }
    // What no save took stays in the copy: the text of a task that could not be saved, the text
    // typed before there was a task.
    m_document->keepCopy();
    m_run->stop();
    m_autoRunTimer.setEnabled(false);
    showRunState();
    if (m_settingsRead) {
        // A settings file that cannot be written is reported, and the window closes all the
        // same: the user must always be able to end the program.
        edge([this] { saveSettings(); });
    }
    m_closed = true;
    event->accept();
    QMainWindow::closeEvent(event);
    endProgram();
}

void EditorWindow::endSession()
{
    if (m_closed)
        return;
    m_sessionEnding = true;
    m_document->keepCopy();
    m_services.dialogs->closeAll();
    // A close already under way (its error box was up) goes on by itself once the box is gone.
    close();
}

bool EditorWindow::commitSession(const std::function<bool()> &allowsErrorInteraction)
{
    QStringList errors;
    const auto collect = [&errors](const QString &text) { errors.append(errorBoxText(text)); };
    if (hasTasks())
        runCatching([this] { saveSelectedTask(); }, collect);
    // What no save took stays in its copy: the text of a task that could not be saved, the text
    // typed before there was a task.
    m_document->keepCopy();
    if (m_settingsRead)
        runCatching([this] { saveSettings(); }, collect);
    if (errors.isEmpty())
        return true;
    if (m_sessionEnding || !allowsErrorInteraction()) {
        for (const QString &error : std::as_const(errors))
            qWarning("tempoly: %s", qUtf8Printable(error));
        return true;
    }
    for (const QString &error : std::as_const(errors))
        m_services.dialogs->error(this, programTitle(), error);
    return false;
}

void EditorWindow::saveSettings()
{
    writeSettings(*m_services.taskFolder, shownSettings(*this),
        hasTasks() ? std::optional(selectedTaskName()) : std::nullopt);
}

void EditorWindow::runFinished()
{
    if (m_exitAfterRunBox->isChecked())
        close();
    else
        runOrStop();
}

// ---- Editor --------------------------------------------------------------------------------

void EditorWindow::startEditor()
{
    setMemoText({});
    m_tasks->clear();
    const Settings settings = readSettings(*m_services.taskFolder);
    m_settingsRead = true;
    showSettings(*this, settings);
    if (settings.autoRunLastTask) {
        m_autoRunTimer.setInterval(delayToMs(settings.autoRunDelay, 1));
        m_autoRunTimer.setEnabled(true);
    } else {
        m_autoRunTimer.setEnabled(false);
    }

    // A user's own task folder is there from the editor's first start: the listing finds no task
    // in it yet, and the add-task dialog opens in it.
    m_services.taskFolder->makeFolder();
    const TaskList tasks = m_services.taskFolder->listTasks();
    if (tasks.outcome == ListOutcome::NoFileFound) {
        setMemoText(noTasksText());
        m_run->stop();
        m_autoRunTimer.setEnabled(false);
    }
    for (const QByteArray &name : tasks.names)
        addTaskTab(name);

    if (m_tasks->count() == 0) {
        // The text typed over the no-task text, before the first task took it.
        m_document->openFolder(m_services.taskFolder->path());
        return;
    }
    m_tasks->setCurrentIndex(0);
    for (int i = 0; i < m_tasks->count(); ++i) {
        if (m_tasks->tabData(i).toByteArray() == settings.lastTask)
            m_tasks->setCurrentIndex(i);
    }
    loadSelectedTask();
}

void EditorWindow::leaveSelectedTask()
{
    saveSelectedTask();
}

void EditorWindow::showSelectedTask()
{
    clearNotice();
    setMemoText({});
    loadSelectedTask();
}

void EditorWindow::runOrStop()
{
    // Also when the start fails: the automatic start is over, and no run is on.
    const auto shown = qScopeGuard([this] { showRunState(); });
    m_autoRunTimer.setEnabled(false);
    if (!m_showsRunningLook && hasTasks()) {
        if (m_minimizeOnRunBox->isChecked())
            showMinimized();
        setRunningLook(true);
        saveSelectedTask();
        m_run->start(selectedTaskPath());
    } else {
        m_run->stop();
        setRunningLook(false);
    }
}

void EditorWindow::setRunningLook(bool running)
{
    m_showsRunningLook = running;
    m_runButton->setText(running ? runningCaption() : idleCaption());
    m_editor->setEnabled(!running);
    m_exitButton->setEnabled(!running);
    m_tasks->setEnabled(!running);
}

void EditorWindow::launchNextItem()
{
    m_run->launchNextNow();
}

void EditorWindow::showRunState()
{
    m_nextItemAction->setEnabled(m_run->nextItem() > 0);
    showCountdown();
}

void EditorWindow::showCountdown()
{
    m_runCountdown->update();
}

void EditorWindow::exitProgram()
{
    // The close saves the selected task's text first, whichever way the window closes.
    close();
}

void EditorWindow::addTask()
{
    const std::optional<QString> chosen
        = m_services.dialogs->saveFileName(this, decodeFileName(m_services.taskFolder->path()));
    if (!chosen)
        return;
    // Only the file name counts, and it always names a task file. A typed name is UTF-8.
    QByteArray fileName = FileSystem::fileName(chosen->toUtf8());
    if (!fileName.endsWith(".lst"))
        fileName += ".lst";
    // The edits of the task selected so far are kept, as a change of tabs keeps them. Without a
    // task, what the user typed over the no-task text becomes the first task's text.
    const bool firstTask = !hasTasks();
    const QString typed = memoText();
    if (!firstTask)
        saveSelectedTask();
    const std::optional<QByteArray> name = m_services.taskFolder->createTask(fileName);
    if (!name) {
        m_services.dialogs->message(
            this, programTitle(), tr("任务\"%1\"已存在!").arg(decodeFileName(fileName)));
        return;
    }
    clearNotice();
    addTaskTab(*name);
    m_tasks->setCurrentIndex(m_tasks->count() - 1);
    m_document->loadNewTask(selectedTaskPath(), firstTask && typed != noTasksText());
}

void EditorWindow::deleteTask()
{
    if (!hasTasks())
        return;
    const int index = m_tasks->currentIndex();
    if (!m_services.dialogs->confirm(
            this, tr("确认删除"), tr("真的要删除当前的任务=>%1??").arg(m_tasks->tabText(index))))
        return;
    // A file that cannot be deleted keeps its tab: it would come back at the next start. One
    // that is gone already is deleted.
    m_services.taskFolder->deleteTask(m_tasks->tabData(index).toByteArray());
    m_document->forgetTask(m_services.taskFolder->path());
    clearNotice();
    m_tasks->removeTab(index);
    if (m_tasks->count() > 0)
        m_tasks->setCurrentIndex(0);
    setMemoText({});
    if (hasTasks())
        loadSelectedTask();
}

void EditorWindow::checkTask()
{
    if (!hasTasks())
        return;
    // The bytes a run started now would read, as --check reads them from the file: where the
    // text was edited, as a save would write it, with the line break a save appends; where not,
    // the file as it is. Nothing is written.
    const TaskPlan plan = planTask(m_document->runBytes(), *m_services.targetProbe);
    (new CheckDialog(plan, this))->open();
}

void EditorWindow::organizeLoginItems()
{
    // The take may add to a task that is open here: it reads the task as saved.
    if (hasTasks())
        saveSelectedTask();
    auto *dialog = new LoginItemsDialog(
        *m_services.taskFolder, *m_services.dialogs,
        [this](const std::function<void()> &handler) { return edge(handler); }, this);
    connect(dialog, &LoginItemsDialog::taskWritten, this, &EditorWindow::showTakenTask);
    // Once the menu it came from has closed and given the focus back: then it takes the focus.
    QMetaObject::invokeMethod(dialog, &QDialog::open, Qt::QueuedConnection);
}

void EditorWindow::showTakenTask(const QByteArray &path)
{
    const QByteArray name = taskName(FileSystem::fileName(path));
    for (int i = 0; i < m_tasks->count(); ++i) {
        if (m_tasks->tabData(i).toByteArray() == name) {
            if (i == m_tasks->currentIndex())
                showSelectedTask();
            return;
        }
    }
    const bool firstTask = !hasTasks();
    addTaskTab(name);
    if (firstTask)
        showSelectedTask();
}

void EditorWindow::writeMail()
{
    m_services.openLink((QStringLiteral("mailto:") + mailAddress()).toUtf8());
}

void EditorWindow::openHomePage()
{
    m_services.openLink(homePage().toUtf8());
}

void EditorWindow::autoRun()
{
    m_autoRunTimer.setEnabled(false);
    runOrStop();
}

void EditorWindow::autoRunBoxClicked()
{
    if (!m_autoRunBox->isChecked())
        m_autoRunTimer.setEnabled(false);
    showRunState();
}

void EditorWindow::showAutoRunDelay()
{
    m_autoRunDelayEdit->setText(QString::number(m_autoRunDelayArrows->position()));
}

bool EditorWindow::hasTasks() const
{
    return m_tasks->count() > 0;
}

QByteArray EditorWindow::selectedTaskName() const
{
    return m_tasks->tabData(m_tasks->currentIndex()).toByteArray();
}

QByteArray EditorWindow::selectedTaskPath() const
{
    return m_services.taskFolder->taskFilePath(selectedTaskName());
}

void EditorWindow::addTaskTab(const QByteArray &name)
{
    // The caption is the name decoded for showing; the tab keeps the name as the folder holds it.
    m_tasks->setTabData(m_tasks->addTab(taskCaption(name)), name);
}

void EditorWindow::saveSelectedTask()
{
    m_document->save();
}

void EditorWindow::loadSelectedTask()
{
    // The editor was cleared: a file that cannot be read leaves it empty, and nothing to save.
    m_document->load(selectedTaskPath());
}

void EditorWindow::memoEdited()
{
    m_document->setText(memoText(), !m_settingText);
    if (!m_settingText)
        clearNotice();
}

void EditorWindow::showRestoredNotice(bool fileChanged)
{
    if (fileChanged)
        showNotice(tr("已恢复未保存的修改；任务文件在那之后已被更改"));
    else
        showNotice(tr("已恢复未保存的修改"));
}

void EditorWindow::showNotice(const QString &text)
{
    m_notice = text;
    m_statusText->setText(text);
}

void EditorWindow::clearNotice()
{
    if (m_notice.isEmpty())
        return;
    m_notice.clear();
    m_statusText->setText(m_hintText->text());
    m_hintText->clear();
    m_hintText->hide();
}

// The document keeps a lone CR as a character of its own that no text ever holds: given to the
// document as it is, it would end its line. A decoded task's text never holds a lone low
// surrogate but its own (see textcodec.h), and U+DC0D is none of those.
static constexpr QChar documentCr(0xDC0D);

QString EditorWindow::memoText() const
{
    // The raw text, not toPlainText(), which turns a no-break space into a space. Its lines are
    // joined by the paragraph separator.
    QString text = m_editor->document()->toRawText();
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator)
            c = u'\n';
        else if (c == documentCr)
            c = u'\r';
    }
    return text;
}

void EditorWindow::setMemoText(const QString &text)
{
    QString shown = text;
    shown.replace(u'\r', documentCr);
    const QScopedValueRollback setting(m_settingText, true);
    m_editor->setPlainText(shown);
}

QByteArray EditorWindow::memoBytes() const
{
    return m_document->bytes();
}

void EditorWindow::setMemoBytes(const QByteArray &bytes)
{
    m_document->setBytes(bytes);
}

int EditorWindow::memoLineCount() const
{
    // A last empty line after a final line break is no line; the empty text has none.
    const QTextDocument *document = m_editor->document();
    return document->blockCount() - (document->lastBlock().length() == 1 ? 1 : 0);
}

bool EditorWindow::event(QEvent *event)
{
    // A control's status tip comes when the mouse enters it and an empty one when it leaves: the
    // hint stays until another control's replaces it.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        if (m_statusText && !tip.isEmpty() && m_notice.isEmpty()) {
            m_statusText->setText(tip);
        } else if (m_statusText && !tip.isEmpty()) {
            m_hintText->setText(tip);
            m_hintText->show();
        }
        return true;
    }
    return QMainWindow::event(event);
}

bool EditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Should the editor claim Ctrl+K (delete to the end of the line, in some key schemes)
    // before the window's shortcuts see it, the menu's Check goes first, as the window's other
    // shortcuts do.
    if (watched == m_editor && event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (QKeySequence(key->keyCombination()) == m_checkAction->shortcut()) {
            event->ignore();
            return true;
        }
    }
    // Shift+Enter starts a new line as Enter does: the line separator that the editor would put
    // in instead shows as a line break but is none in the task's file.
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers().testFlag(Qt::ShiftModifier)) {
            m_editor->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Errors --------------------------------------------------------------------------------

bool EditorWindow::edge(const std::function<void()> &handler)
{
    if (m_sessionEnding)
        return runWithoutBox(handler);
    return runAtEdge(*m_services.dialogs, *this, programTitle(), handler);
}
