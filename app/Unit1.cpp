#include "app/Unit1.h"

#include "app/application.h"
#include "app/dialogs.h"
#include "app/formtexts.h"
#include "app/placement.h"
#include "app/tabcontrol.h"
#include "app/updown.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/timer.h"
#include "runner/launcher.h"
#include "runner/schedule.h"
#include "runner/taskrun.h"
#include "storage/filetype.h"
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
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <QWindow>

using namespace FormTexts;

TForm1::TForm1(const QByteArrayList &arguments, const FormServices &services)
    : Timer1(*services.timer1)
    , Timer2(*services.timer2)
    , m_arguments(arguments)
    , m_services(services)
    , m_run(std::make_unique<TaskRun>(*services.timer1, *services.launcher))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(designedCaption);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tempoly-256.png")));
    // The interrupt window shows none of the editor's controls, so it builds none: they would
    // cost a task file's run the loading of the fonts before its first launch.
    if (!commandLineMode(m_arguments)) {
        createControls();
        createMenu();
    }

    Timer1.setEnabled(false);
    Timer1.setInterval(1000);
    Timer2.setEnabled(false);
    Timer2.setInterval(1000);
    Timer2.onTimer = atEdge(&TForm1::Timer2Timer);
    connect(m_run.get(), &TaskRun::finished, this, atEdge(&TForm1::runComplete));

    const bool created = edge([this] { FormCreate(); });
    // An invisible interrupt window could never be closed: a start-up that failed ends the
    // program once its error has been shown.
    if (!created && commandLineMode(m_arguments) && !m_interruptWindowVisible)
        Application.Terminate();
}

TForm1::~TForm1()
{
    Timer2.onTimer = nullptr;
}

// ---- Start-up, modes and shut-down ---------------------------------------------------------

void TForm1::FormCreate()
{
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(221, 238, 255));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);

    m_services.registerFileType();

    if (!commandLineMode(m_arguments)) {
        NoParam();
        return;
    }

    // The interrupt window: a black caption bar in the top-left corner, above other windows,
    // without a taskbar button, a menu or any control.
    setWindowFlags(
        Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Application.Title += runningSuffix;
    setWindowTitle(windowTitle() + runningSuffix);
    if (layout())
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(0, 0);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // An X window of no height is never mapped: one pixel below the caption bar instead. The
    // frame, caption bar included, goes into the corner, and it is not resizable.
    setFixedSize(222, 1);
    move(0, 0);
    m_interruptWindowVisible = ReadDisp(*m_services.taskFolder);
    YesParam();
}

void TForm1::YesParam()
{
    const QByteArray path = m_arguments.constFirst();
    // Only a regular file is one: a folder, a FIFO, a device or a socket is not.
    if (!FileSystem::isRegularFile(path)) {
        m_services.dialogs->message(this, Application.Title,
            QStringLiteral("文件\"") + decodeFileName(FileSystem::fileName(path))
                + QStringLiteral("\"不存在!"));
        Application.Terminate();
        return;
    }
    // There is no editor to show the file in: the run reads it, with the same errors.
    RunIt(path);
}

void TForm1::RunIt(const QByteArray &path)
{
    Timer2.setEnabled(false);
    m_run->start(path);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    placeInDesignedFrame();
}

void TForm1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    placeInDesignedFrame();
}

void TForm1::placeInDesignedFrame()
{
    // The designed place and size are the outer ones, frame included; the window manager tells
    // the frame only once it has framed the window.
    if (m_framePlaced || commandLineMode(m_arguments) || !windowHandle() || !isVisible())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull() && m_services.windowsGetFrames())
        return;
    m_framePlaced = true;
    // On a screen too small for it (a high scale on a small screen) it moves in, and shrinks
    // only where moving is not enough: the Exit button must stay within reach.
    setGeometry(fitIntoArea(designedFrame, screen()->availableGeometry()).marginsRemoved(frame));
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The interrupt window has no taskbar button to bring it back by, and the run would go on
    // out of sight; yet some window managers (openbox) offer to minimise any window. It comes
    // back at once, where it was, after the window system has done with the change.
    if (event->type() == QEvent::WindowStateChange && commandLineMode(m_arguments) && isMinimized())
        QMetaObject::invokeMethod(this, &QWidget::showNormal, Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Every way of closing the editor keeps what was typed, as Exit does. When that fails the
    // window stays; the next close goes ahead without the save, so the user can always leave.
    if (!commandLineMode(m_arguments) && hasTasks() && !m_closeSaveFailed
        && !edge([this] { saveSelectedTask(); })) {
        m_closeSaveFailed = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    QMainWindow::closeEvent(event);
    // The interrupt window is a tool window, which Qt does not count as the last window.
    Application.Terminate();
}

void TForm1::FormClose()
{
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    if (!commandLineMode(m_arguments) && m_settingsRead) {
        // A settings file that cannot be written is reported, and the window closes all the
        // same: the user must always be able to end the program.
        edge([this] {
            Settings settings;
            settings.Min = CheckBox2->isChecked();
            settings.Close = CheckBox1->isChecked();
            settings.OnTime = CheckBox3->isChecked();
            settings.Disp = CheckBox4->isChecked();
            settings.Time = UpDown1->position();
            WriteSettings(*m_services.taskFolder, settings,
                hasTasks() ? std::optional(selectedTaskName()) : std::nullopt);
        });
    }
    m_run->stop();
}

void TForm1::runComplete()
{
    // A task file's run always ends the program; the editor asks its check box.
    if (commandLineMode(m_arguments) || CheckBox1->isChecked())
        close();
    else
        Button1Click();
}

// ---- Editor --------------------------------------------------------------------------------

void TForm1::NoParam()
{
    Memo1->clear();
    TabControl1->clear();
    const Settings settings = ReadSettings(*m_services.taskFolder);
    m_settingsRead = true;
    Edit1->setText(QString::number(settings.Time));
    UpDown1->setPosition(settings.Time);
    CheckBox2->setChecked(settings.Min);
    CheckBox1->setChecked(settings.Close);
    CheckBox4->setChecked(settings.Disp);
    if (settings.OnTime) {
        CheckBox3->setChecked(true);
        Timer2.setInterval(delayToMs(settings.Time, 1));
        Timer2.setEnabled(true);
    } else {
        Timer2.setEnabled(false);
        CheckBox3->setChecked(false);
    }

    // A user's own task folder is there from the editor's first start: the listing finds no task
    // in it yet, and the add-task dialog opens in it.
    m_services.taskFolder->makeFolder();
    const TaskList tasks = m_services.taskFolder->ListTasks();
    if (tasks.outcome == ListOutcome::NoFileFound) {
        setMemoText(noTasksText);
        Timer1.setEnabled(false);
        Timer2.setEnabled(false);
    }
    for (const QByteArray &name : tasks.names)
        addTaskTab(name);

    if (TabControl1->count() == 0)
        return;
    TabControl1->setCurrentIndex(0);
    for (int i = 0; i < TabControl1->count(); ++i) {
        if (TabControl1->tabData(i).toByteArray() == settings.Last)
            TabControl1->setCurrentIndex(i);
    }
    loadSelectedTask();
}

bool TForm1::TabControl1Changing()
{
    saveSelectedTask();
    return true;
}

void TForm1::TabControl1Change()
{
    Memo1->clear();
    loadSelectedTask();
}

void TForm1::Button1Click()
{
    Timer2.setEnabled(false);
    if (!m_running && hasTasks()) {
        if (CheckBox2->isChecked())
            showMinimized();
        setRunningLook(true);
        saveSelectedTask();
        m_run->start(selectedTaskPath());
    } else {
        m_run->stop();
        setRunningLook(false);
    }
}

void TForm1::setRunningLook(bool running)
{
    m_running = running;
    Button1->setText(running ? runningCaption : idleCaption);
    Memo1->setEnabled(!running);
    Button2->setEnabled(!running);
    TabControl1->setEnabled(!running);
}

void TForm1::Button2Click()
{
    // The close saves the selected task's text first, whichever way the window closes.
    close();
}

void TForm1::N4Click()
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
    const std::optional<QByteArray> name = m_services.taskFolder->CreateTask(fileName);
    if (!name) {
        m_services.dialogs->message(this, Application.Title,
            QStringLiteral("任务\"") + decodeFileName(fileName) + QStringLiteral("\"已存在!"));
        return;
    }
    addTaskTab(*name);
    Memo1->clear();
    m_memoEncoding = TextEncoding::Utf8;
    m_savedText.clear();
    TabControl1->setCurrentIndex(TabControl1->count() - 1);
    if (firstTask && typed != noTasksText) {
        setMemoText(typed);
        saveSelectedTask();
    }
}

void TForm1::D1Click()
{
    if (!hasTasks())
        return;
    const int index = TabControl1->currentIndex();
    if (!m_services.dialogs->confirm(this, QStringLiteral("确认删除"),
            QStringLiteral("真的要删除当前的任务=>") + TabControl1->tabText(index)
                + QStringLiteral("??")))
        return;
    // A file that cannot be deleted keeps its tab: it would come back at the next start. One
    // that is gone already is deleted.
    m_services.taskFolder->DeleteTask(TabControl1->tabData(index).toByteArray());
    TabControl1->removeTab(index);
    if (TabControl1->count() > 0)
        TabControl1->setCurrentIndex(0);
    Memo1->clear();
    if (hasTasks())
        loadSelectedTask();
}

void TForm1::Label1Click()
{
    m_services.openLink((QStringLiteral("mailto:") + mailAddress).toUtf8());
}

void TForm1::Label2Click()
{
    m_services.openLink(homePage.toUtf8());
}

void TForm1::Timer2Timer()
{
    Timer2.setEnabled(false);
    Button1Click();
}

void TForm1::CheckBox3Click()
{
    if (!CheckBox3->isChecked())
        Timer2.setEnabled(false);
}

void TForm1::UpDown1Click()
{
    Edit1->setText(QString::number(UpDown1->position()));
}

bool TForm1::hasTasks() const
{
    return TabControl1->count() > 0;
}

QByteArray TForm1::selectedTaskName() const
{
    return TabControl1->tabData(TabControl1->currentIndex()).toByteArray();
}

QByteArray TForm1::selectedTaskPath() const
{
    return m_services.taskFolder->TaskFilePath(selectedTaskName());
}

void TForm1::addTaskTab(const QByteArray &name)
{
    // The caption is the name decoded for showing; the tab keeps the name as the folder holds it.
    TabControl1->setTabData(TabControl1->addTab(taskCaption(name)), name);
}

void TForm1::saveSelectedTask()
{
    // Text that was not edited is not written: the file may have changed since, or be one the
    // user may only read.
    const QString text = memoText();
    if (text == m_savedText)
        return;
    SaveTaskText(selectedTaskPath(), encodeTaskText(text, m_memoEncoding));
    m_savedText = text;
}

void TForm1::loadSelectedTask()
{
    // The editor was cleared: a file that cannot be read leaves it empty, and nothing to save.
    m_savedText = memoText();
    QByteArray text;
    LoadTaskText(selectedTaskPath(), text);
    setMemoBytes(text);
    m_savedText = memoText();
}

// The document keeps a lone CR as a character of its own that no text ever holds: given to the
// document as it is, it would end its line. A decoded task's text never holds a lone low
// surrogate but its own (see textcodec.h), and U+DC0D is none of those.
static constexpr QChar documentCr(0xDC0D);

QString TForm1::memoText() const
{
    // The raw text, not toPlainText(), which turns a no-break space into a space. Its lines are
    // joined by the paragraph separator.
    QString text = Memo1->document()->toRawText();
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator)
            c = u'\n';
        else if (c == documentCr)
            c = u'\r';
    }
    return text;
}

void TForm1::setMemoText(const QString &text)
{
    QString shown = text;
    shown.replace(u'\r', documentCr);
    Memo1->setPlainText(shown);
}

QByteArray TForm1::memoBytes() const
{
    return encodeTaskText(memoText(), m_memoEncoding);
}

void TForm1::setMemoBytes(const QByteArray &bytes)
{
    setMemoText(decodeTaskText(bytes, &m_memoEncoding));
}

int TForm1::memoLineCount() const
{
    // A last empty line after a final line break is no line; the empty text has none.
    const QTextDocument *document = Memo1->document();
    return document->blockCount() - (document->lastBlock().length() == 1 ? 1 : 0);
}

bool TForm1::event(QEvent *event)
{
    // A control's status tip comes when the mouse enters it and an empty one when it leaves: the
    // hint stays until another control's replaces it.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        if (StatusPanel && !tip.isEmpty())
            StatusPanel->setText(tip);
        return true;
    }
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Shift+Enter starts a new line as Enter does: the line separator that the editor would put
    // in instead shows as a line break but is none in the task's file.
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers().testFlag(Qt::ShiftModifier)) {
            Memo1->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Errors --------------------------------------------------------------------------------

bool platformFramesWindows()
{
    return QGuiApplication::platformName() != QLatin1StringView("offscreen");
}

bool TForm1::edge(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const Error &error) {
        showError(error.text());
    } catch (const std::bad_alloc &) {
        showError(QStringLiteral("Out of memory"));
    } catch (const std::exception &error) {
        // Nothing of ours throws anything else; whatever the libraries throw still reaches the
        // user as an error, never as a crash.
        showError(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void TForm1::showError(const QString &text)
{
    m_services.dialogs->error(isVisible() ? this : nullptr, Application.Title, errorBoxText(text));
}
