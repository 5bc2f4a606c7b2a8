// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/editorwindow.h"

#include "app/checkdialog.h"
#include "app/dialogs.h"
#include "app/loginitemsdialog.h"
#include "app/placement.h"
#include "app/programwindow.h"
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
    , m_recoveryTimer(*services.recoveryTimer)
{
    setUp(*this);
    // Every size: its taskbar button, the window switcher and the desktop's overviews show it at
    // any of them, up to 256 pixels on a screen of twice the size.
    setProgramIcon(*this, allIconSizes);
    createControls();
    createMenu();
    m_recoveryTimer.setEnabled(false);
    m_recoveryTimer.onTimer = [this] { updateRecoveryCopy(); };
    connect(m_editor, &QPlainTextEdit::textChanged, this, &EditorWindow::memoEdited);

    m_autoRunTimer.setEnabled(false);
    m_autoRunTimer.setInterval(1000);
    m_autoRunTimer.onTimer = atEdge(&EditorWindow::autoRun);
    connect(m_run.get(), &TaskRun::finished, this, atEdge(&EditorWindow::runFinished));
    m_countdownTick = new QTimer(this);
    m_countdownTick->setObjectName(QStringLiteral("countdownTick"));
    m_countdownTick->setSingleShot(true);
    m_countdownTick->setTimerType(Qt::PreciseTimer);
    connect(m_countdownTick, &QTimer::timeout, this, &EditorWindow::showCountdown);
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
    m_recoveryTimer.onTimer = nullptr;
    m_recoveryTimer.setEnabled(false);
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
        updateRecoveryCopy();
        event->ignore();
        return;
    }
    // What no save took stays in the copy: the text of a task that could not be saved, the text
    // typed before there was a task.
    updateRecoveryCopy();
    m_run->stop();
    m_autoRunTimer.setEnabled(false);
    showRunState();
    if (m_settingsRead) {
        // A settings file that cannot be written is reported, and the window closes all the
        // same: the user must always be able to end the program.
        edge([this] { saveSettings(); });
    }
    event->accept();
    QMainWindow::closeEvent(event);
    endProgram();
}

void EditorWindow::endSession()
{
    m_sessionEnding = true;
    updateRecoveryCopy();
    m_services.dialogs->closeAll();
    // A close already under way (its error box was up) goes on by itself once the box is gone.
    close();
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
        m_savedText = memoText();
        m_savedVersion = FileVersion();
        restoreRecoveryCopy();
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
    setMemoText({});
    loadSelectedTask();
}

void EditorWindow::runOrStop()
{
    // Also when the start fails: the automatic start is over, and no run is on.
    const auto shown = qScopeGuard([this] { showRunState(); });
    m_autoRunTimer.setEnabled(false);
    if (!m_running && hasTasks()) {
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
    m_running = running;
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
    qint64 untilNextSecondMs = 0;
    const QString text = countdownText(&untilNextSecondMs);
    m_countdown->setText(text);
    if (text.isEmpty())
        m_countdownTick->stop();
    else
        m_countdownTick->start(int(untilNextSecondMs));
}

QString EditorWindow::countdownText(qint64 *untilNextSecondMs) const
{
    // Whole seconds, rounded up: the moment the shown number goes down is the end of a second.
    const auto seconds = [untilNextSecondMs](qint64 dueMs, qint64 nowMs) {
        const qint64 left = std::max<qint64>(dueMs - nowMs, 0);
        const qint64 rest = left % 1000;
        *untilNextSecondMs = rest > 0 ? rest : 1000;
        return (left + 999) / 1000;
    };
    if (const int item = m_run->nextItem(); item > 0) {
        return tr("%1/%2 · %3 秒后 · %4")
            .arg(item)
            .arg(m_run->itemCount())
            .arg(seconds(m_run->nextItemDueMs(), m_services.runTimer->nowMs()))
            .arg(decodeTaskText(m_run->itemTarget(item)));
    }
    if (m_autoRunTimer.isEnabled() && m_autoRunTimer.interval() > 0 && hasTasks()) {
        return tr("%1 秒后自动运行 %2")
            .arg(seconds(m_autoRunTimer.dueMs(), m_autoRunTimer.nowMs()))
            .arg(m_tasks->tabText(m_tasks->currentIndex()));
    }
    return {};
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
    const QByteArray folderKey = recoveryKey();
    addTaskTab(*name);
    setMemoText({});
    m_memoEncoding = TextEncoding::Utf8;
    m_savedText.clear();
    m_savedVersion = FileVersion::of({});
    m_tasks->setCurrentIndex(m_tasks->count() - 1);
    if (firstTask && typed != noTasksText()) {
        setMemoText(typed);
        // The text's copy moves from the folder to its task before the save, which may fail.
        updateRecoveryCopy();
        if (m_services.recovery)
            m_services.recovery->drop(folderKey);
        saveSelectedTask();
    }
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
    if (m_services.recovery)
        m_services.recovery->drop(selectedTaskPath());
    m_tasks->removeTab(index);
    if (m_tasks->count() > 0)
        m_tasks->setCurrentIndex(0);
    setMemoText({});
    m_savedText.clear();
    m_savedVersion = FileVersion();
    if (hasTasks())
        loadSelectedTask();
}

void EditorWindow::checkTask()
{
    if (!hasTasks())
        return;
    // The text as a save would write it, with the line break a save appends; nothing is written.
    const TaskPlan plan = planTask(TaskFileBytes { memoBytes() + "\r\n" }, *m_services.targetProbe);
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
    // Text that was not edited is not written: the file may have changed since, or be one the
    // user may only read. The text is compared, not the document's modified flag: a letter typed
    // and deleted again leaves the document modified with the file's text unchanged.
    const QString text = memoText();
    if (text != m_savedText) {
        m_savedVersion = FileVersion::of(
            saveTaskText(selectedTaskPath(), encodeTaskText(text, m_memoEncoding)));
        m_savedText = text;
    }
    // Saved: no copy is needed any more. A save that failed left it in place.
    updateRecoveryCopy();
}

void EditorWindow::loadSelectedTask()
{
    // The editor was cleared: a file that cannot be read leaves it empty, and nothing to save.
    m_savedText = memoText();
    m_savedVersion = FileVersion();
    const TaskFileBytes file = readTaskFile(selectedTaskPath());
    QByteArray text;
    loadTaskText(file, text);
    setMemoBytes(text);
    m_savedText = memoText();
    m_savedVersion = FileVersion::of(file.bytes);
    restoreRecoveryCopy();
}

// ---- Recovery copies -----------------------------------------------------------------------

QByteArray EditorWindow::recoveryKey() const
{
    return hasTasks() ? selectedTaskPath() : m_services.taskFolder->path();
}

void EditorWindow::memoEdited()
{
    if (m_settingText)
        return;
    // Back to the saved text: the copy goes at once, not a second later, when a kill may have
    // come first and left it to come back as unsaved.
    if (memoText() == m_savedText) {
        updateRecoveryCopy();
        return;
    }
    // A second after the last change; while the typing goes on, five seconds after the first.
    const qint64 now = m_recoveryTimer.nowMs();
    if (m_uncopiedSinceMs < 0)
        m_uncopiedSinceMs = now;
    const qint64 due = std::min(now + recoveryPauseMs, m_uncopiedSinceMs + recoveryLongestWaitMs);
    m_recoveryTimer.setEnabled(false);
    m_recoveryTimer.setInterval(std::max<qint64>(due - now, 1));
    m_recoveryTimer.setEnabled(true);
}

void EditorWindow::restoreRecoveryCopy()
{
    // Text that the editor had not saved when it last ended: shown in place of the file's and
    // counted as edited, so that the next save writes it. Whether the file changed since or not,
    // the user sees the copy and chooses, by saving it or not; only a copy that was shown goes.
    if (!m_services.recovery)
        return;
    const std::optional<RecoveredCopy> copy
        = m_services.recovery->find(recoveryKey(), m_savedVersion);
    if (!copy)
        return;
    // The bytes a save would have written, read back as the file would be after that save.
    setMemoBytes(copy->text);
    if (memoText() == m_savedText)
        updateRecoveryCopy();
    else if (copy->fileChanged)
        m_statusText->setText(tr("已恢复未保存的修改；任务文件在那之后已被更改"));
    else
        m_statusText->setText(tr("已恢复未保存的修改"));
}

void EditorWindow::updateRecoveryCopy()
{
    // A copy that cannot be written costs the copy only; the editor goes on.
    m_recoveryTimer.setEnabled(false);
    m_uncopiedSinceMs = -1;
    if (!m_services.recovery)
        return;
    if (memoText() == m_savedText)
        m_services.recovery->drop(recoveryKey());
    else
        m_services.recovery->keep(recoveryKey(), m_savedVersion, memoBytes());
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
    return encodeTaskText(memoText(), m_memoEncoding);
}

void EditorWindow::setMemoBytes(const QByteArray &bytes)
{
    setMemoText(decodeTaskText(bytes, &m_memoEncoding));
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
        if (m_statusText && !tip.isEmpty())
            m_statusText->setText(tip);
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
