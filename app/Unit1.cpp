#include "app/Unit1.h"

#include "app/application.h"
#include "app/dialogs.h"
#include "app/memoedit.h"
#include "app/tabcontrol.h"
#include "app/updown.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/timer.h"
#include "runner/launcher.h"
#include "runner/sequencer.h"
#include "storage/filetype.h"
#include "storage/settings.h"
#include "storage/taskfile.h"
#include "storage/taskfolder.h"
#include "storage/textcodec.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QToolTip>
#include <QWindow>

TForm1 *Form1 = nullptr;

namespace {

const QString designedCaption = QStringLiteral("Tempoly v1.22");
const QString runningSuffix = QStringLiteral(" 正在运行任务...");
const QString idleCaption = QStringLiteral("运行!");
const QString runningCaption = QStringLiteral("停止!");
const QString noTasksText = QStringLiteral("没有找到任何定制的任务");

// The About box's contact details.
const QString homePage = QStringLiteral("https://example.org/");
const QString mailAddress = QStringLiteral("dev@example.org");
const QString authorName = QStringLiteral("Tempoly 开发组");
const QString creditLine = QStringLiteral("作者：Tempoly 开发组");

// The window's designed outer size and place, at 96 dots per inch.
constexpr QRect designedFrame(207, 140, 519, 363);

QFont designFont()
{
    // "宋体" where it exists; otherwise a face with the same half-width Latin letters, so that
    // the captions keep their designed widths.
    QFont font;
    font.setFamilies({ QStringLiteral("宋体"), QStringLiteral("SimSun"),
                       QStringLiteral("WenQuanYi Micro Hei Mono"),
                       QStringLiteral("Noto Sans Mono CJK SC"),
                       QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC") });
    font.setPixelSize(12);
    return font;
}

QLabel *linkLabel(QWidget *parent, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::DragMoveCursor);
    return label;
}

// The notes were written for a face with no line gap; where the face at hand has one, the text
// gets a smaller size until it fits its fixed box.
void fitText(QLabel *label)
{
    QFont font = label->font();
    const QRect box = label->rect();
    while (font.pixelSize() > 9) {
        const QRect needed = QFontMetrics(font).boundingRect(box, Qt::TextWordWrap, label->text());
        if (needed.height() <= box.height())
            break;
        font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
}

void setBlue(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    widget->setPalette(palette);
}

} // namespace

TForm1::TForm1(const QByteArrayList &arguments, const FormServices &services)
    : Timer1(*services.timer1)
    , Timer2(*services.timer2)
    , m_arguments(arguments)
    , m_services(services)
    , m_run(std::make_unique<TaskRun>(*services.timer1, *services.launcher))
{
    Form1 = this;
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
    Timer1.onTimer = [this] { edge([this] { m_run->StepRun(); }); };
    Timer2.onTimer = [this] { edge([this] { Timer2Timer(); }); };
    m_run->onComplete = [this] { runComplete(); };

    const bool created = edge([this] { FormCreate(); });
    // An invisible interrupt window could never be closed: a start-up that failed ends the
    // program once its error has been shown.
    if (!created && commandLineMode(m_arguments) && !m_interruptWindowVisible)
        Application.Terminate();
}

TForm1::~TForm1()
{
    Timer1.onTimer = nullptr;
    Timer2.onTimer = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

// ---- Construction --------------------------------------------------------------------------

void TForm1::createControls()
{
    setFont(designFont());
    move(designedFrame.topLeft());
    resize(designedFrame.width() - 8, designedFrame.height() - 27); // until the frame is known

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto *row = new QHBoxLayout(client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setCentralWidget(client);

    Panel2 = new QFrame(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setFixedWidth(17);

    TabControl1 = new TabControl(client);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    Memo1 = new MemoEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setToolTip(QStringLiteral("如果你想暂时屏蔽掉某个任务中的项目，可以在前面加rem字样。"));
    Memo1->setAccessibleName(QStringLiteral("任务内容"));
    TabControl1->setPage(Memo1);

    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(204);

    row->addWidget(Panel2);
    row->addWidget(TabControl1, 1);
    row->addWidget(Panel1);

    GroupBox1 = new QGroupBox(QStringLiteral("关于"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(11, 8, 185, 169);

    Label4 = new QLabel(QStringLiteral(
                            "   定制要运行的任务列表,在第一行填入延时的时间(秒)并在紧接的下行填入所要所要运行程序的绝对路径,可定制多个任务,支持多种文件(程序)类型,并自动与相关程序产生关联。请注意:所要运行的程序必须与要延时的时间成对出现。"),
                        GroupBox1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(8, 16, 171, 97);
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fitText(Label4);

    Label3 = new QLabel(creditLine, GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(34, 116);
    setBlue(Label3);

    Label2 = linkLabel(GroupBox1, homePage);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(16, 132);
    Label2->setToolTip(QStringLiteral("我的主页"));
    setBlue(Label2);

    Label1 = linkLabel(GroupBox1, QStringLiteral("mailto:") + mailAddress);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(13, 148);
    Label1->setToolTip(QStringLiteral("我的信箱"));
    setBlue(Label1);
    for (QLabel *label : { Label1, Label2, Label3 })
        label->adjustSize();

    CheckBox3 = new QCheckBox(QStringLiteral("启动后        秒自动执行"), Panel1);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setGeometry(12, 183, 173, 17);
    CheckBox3->setToolTip(QStringLiteral("本项在程序重新启动后生效"));

    Edit1 = new QLineEdit(QStringLiteral("1"), Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(66, 180, 30, 20);
    Edit1->setLayoutDirection(Qt::LeftToRight);
    Edit1->setValidator(new QIntValidator(0, 999, Edit1));
    Edit1->setAccessibleName(QStringLiteral("自动执行前的秒数"));

    UpDown1 = new UpDown(Panel1);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(96, 180, 17, 20);
    UpDown1->setRange(0, 999);
    UpDown1->setPosition(1);
    UpDown1->setAssociate(Edit1);

    CheckBox2 = new QCheckBox(QStringLiteral("运行任务时进入最小化状态"), Panel1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setGeometry(11, 202, 177, 17);
    CheckBox2->setChecked(true);

    CheckBox4 = new QCheckBox(QStringLiteral("执行关联文件显示中断窗口"), Panel1);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    CheckBox4->setGeometry(11, 220, 185, 17);
    CheckBox4->setChecked(true);

    CheckBox1 = new QCheckBox(QStringLiteral("执行完毕后自动退出本程序"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(11, 238, 185, 17);
    CheckBox1->setChecked(true);

    Button1 = new QPushButton(idleCaption, Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(10, 261, 89, 25);

    Button2 = new QPushButton(QStringLiteral("退出"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(106, 261, 89, 25);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar1->addWidget(StatusPanel, 1);
    setStatusBar(StatusBar1);

    // Status-bar hints follow the mouse and stay until another control's hint replaces them.
    m_hints = {
        { Memo1, QStringLiteral("按Ctrl+J添加新任务，Ctrl+D删除任务") },
        { TabControl1, QStringLiteral("点击切换当前的任务") },
        { Button1, QStringLiteral("开始执行当前的任务") },
        { Button2, QStringLiteral("退出本程序(快捷键为Ctrl+Q)") },
        { CheckBox1, QStringLiteral("执行完毕后自动退出本程序") },
        { CheckBox2, QStringLiteral("运行任务时进入最小化状态") },
        { CheckBox3, QStringLiteral("启动后自动运行上一次运行的任务") },
        { CheckBox4,
          QStringLiteral("执行关联的*.lst文件时,是否显示出中断窗口(关闭中断窗口即可中断任务)") },
        { Label4, QStringLiteral("注意事项") },
        { Label2, QStringLiteral("我的主页") + homePage },
        { Label1, QStringLiteral("我的信箱") + mailAddress },
        { Label3, QStringLiteral("作者：") + authorName },
    };
    for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it) {
        auto *widget = static_cast<QWidget *>(it.key());
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
    Memo1->viewport()->setMouseTracking(true);
    Memo1->viewport()->installEventFilter(this);
    Label1->installEventFilter(this);
    Label2->installEventFilter(this);

    connect(Button1, &QPushButton::clicked, this, [this] { edge([this] { Button1Click(); }); });
    connect(Memo1, &MemoEdit::textChanged, this, [this] { m_closeSaveFailed = false; });
    connect(Button2, &QPushButton::clicked, this, [this] { edge([this] { Button2Click(); }); });
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { edge([this] { CheckBox3Click(); }); });
    connect(UpDown1, &UpDown::clicked, this, [this] { edge([this] { UpDown1Click(); }); });
    TabControl1->onChanging = [this] { return edge([this] { TabControl1Changing(); }); };
    connect(TabControl1, &TabControl::currentChanged, this,
            [this] { edge([this] { TabControl1Change(); }); });

    // Enter presses the default button wherever the focus is, except in the editor, which takes
    // it for a new line, and on another button, which it presses instead.
    for (const QKeySequence &key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, this);
        m_enterKeys.append(shortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            auto *button = qobject_cast<QPushButton *>(focusWidget());
            (button ? button : Button1)->click();
        });
    }

    setTabOrder(Button1, CheckBox1);
    setTabOrder(CheckBox1, Button2);
    setTabOrder(Button2, CheckBox2);
    setTabOrder(CheckBox2, CheckBox3);
    setTabOrder(CheckBox3, Edit1);
    setTabOrder(Edit1, UpDown1);
    setTabOrder(UpDown1, CheckBox4);
    setTabOrder(CheckBox4, TabControl1);
    setTabOrder(TabControl1, Memo1);
    Button1->setFocus();
}

void TForm1::createMenu()
{
    auto action = [this](QMenu *menu, const char *name, const QString &caption, QKeyCombination key,
                         void (TForm1::*handler)()) {
        QAction *item = menu->addAction(caption);
        item->setObjectName(QLatin1StringView(name));
        item->setShortcut(QKeySequence(key));
        item->setShortcutContext(Qt::WindowShortcut);
        connect(item, &QAction::triggered, this, [this, handler] { edge([=, this] { (this->*handler)(); }); });
        return item;
    };

    R1 = menuBar()->addMenu(QStringLiteral("任务(&R)"));
    R1->setObjectName(QStringLiteral("R1"));
    N6 = action(R1, "N6", QStringLiteral("运行任务(&R)"), Qt::CTRL | Qt::Key_R, &TForm1::Button1Click);
    N4 = action(R1, "N4", QStringLiteral("添加任务(&J)"), Qt::CTRL | Qt::Key_J, &TForm1::N4Click);
    D1 = action(R1, "D1", QStringLiteral("删除任务(&D)"), Qt::CTRL | Qt::Key_D, &TForm1::D1Click);
    N5 = R1->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    E1 = action(R1, "E1", QStringLiteral("退出(&E)"), Qt::CTRL | Qt::Key_Q, &TForm1::Button2Click);

    N1 = menuBar()->addMenu(QStringLiteral("关于(&A)"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = action(N1, "N2", QStringLiteral("我的主页(&P)"), Qt::CTRL | Qt::Key_P, &TForm1::Label2Click);
    N3 = action(N1, "N3", QStringLiteral("写信给我(&M)"), Qt::CTRL | Qt::Key_M, &TForm1::Label1Click);
}

// ---- Start-up, modes and shut-down ---------------------------------------------------------

void TForm1::FormCreate()
{
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(221, 238, 255));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);

    RegisterFileType();

    if (!commandLineMode(m_arguments)) {
        NoParam();
        return;
    }

    // The interrupt window: a black caption bar in the top-left corner, above other windows,
    // without a taskbar button, a menu or any control.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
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
    m_interruptWindowVisible = ReadDisp();
    YesParam();
}

void TForm1::YesParam()
{
    const QByteArray path = m_arguments.constFirst();
    if (!FileSystem::isExistingFile(path)) {
        m_services.dialogs->message(this, Application.Title,
                                    QStringLiteral("文件\"")
                                        + decodeFileName(FileSystem::fileName(path))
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
    m_run->StartRun(path, CountTaskItems(path));
    Timer1.setEnabled(true);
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
    if (frame.isNull() && QGuiApplication::platformName() != QLatin1StringView("offscreen"))
        return;
    m_framePlaced = true;
    setGeometry(designedFrame.marginsRemoved(frame));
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
            WriteSettings(settings,
                          hasTasks() ? std::optional(selectedTaskName()) : std::nullopt);
        });
    }
    m_run->ItemDelays = {};
    m_run->ItemTargets = {};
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
    const Settings settings = ReadSettings();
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

    const TaskList tasks = ListTasks();
    if (tasks.outcome == ListOutcome::NoFileFound) {
        Memo1->setPlainText(noTasksText);
        Timer1.setEnabled(false);
        Timer2.setEnabled(false);
    }
    for (const QByteArray &name : tasks.names)
        addTaskTab(name);

    if (TabControl1->count() == 0)
        return;
    TabControl1->setCurrentIndex(0);
    for (int i = 0; i < TabControl1->count(); ++i) {
        if (m_taskNames[i] == settings.Last)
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
    if (Button1->text() == idleCaption && hasTasks()) {
        if (CheckBox2->isChecked())
            showMinimized();
        const int size = std::max(memoLineCount(), 1);
        setRunningLook(true);
        saveSelectedTask();
        m_run->StartRun(selectedTaskPath(), size);
        Timer1.setEnabled(true);
    } else {
        m_run->StopRun();
        setRunningLook(false);
    }
}

void TForm1::setRunningLook(bool running)
{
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
        = m_services.dialogs->saveFileName(this, decodeFileName(TaskFolder()));
    if (!chosen)
        return;
    // Only the file name counts, and it always names a task file. A typed name is UTF-8.
    QByteArray fileName = FileSystem::fileName(chosen->toUtf8());
    if (!fileName.endsWith(".lst"))
        fileName += ".lst";
    // The edits of the task selected so far are kept, as a change of tabs keeps them.
    if (hasTasks())
        saveSelectedTask();
    const std::optional<QByteArray> name = CreateTask(TaskFolder() + fileName);
    if (!name) {
        m_services.dialogs->message(this, Application.Title,
                                    QStringLiteral("任务\"") + decodeFileName(fileName)
                                        + QStringLiteral("\"已存在!"));
        return;
    }
    addTaskTab(*name);
    Memo1->clear();
    m_memoEncoding = TextEncoding::Utf8;
    m_savedText.clear();
    TabControl1->setCurrentIndex(TabControl1->count() - 1);
}

void TForm1::D1Click()
{
    if (!hasTasks())
        return;
    const int index = TabControl1->currentIndex();
    if (!m_services.dialogs->confirm(this, QStringLiteral("确认删除"),
                                     QStringLiteral("真的要删除当前的任务=>")
                                         + TabControl1->tabText(index) + QStringLiteral("??")))
        return;
    // A file that cannot be deleted keeps its tab: it would come back at the next start. One
    // that is gone already is deleted.
    DeleteTask(m_taskNames[index]);
    m_taskNames.removeAt(index);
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
    return m_taskNames[TabControl1->currentIndex()];
}

QByteArray TForm1::selectedTaskPath() const
{
    return TaskFilePath(selectedTaskName());
}

void TForm1::addTaskTab(const QByteArray &name)
{
    m_taskNames.append(name);
    TabControl1->addTab(taskCaption(name));
}

void TForm1::saveSelectedTask()
{
    // Text that was not edited is not written: the file may have changed since, or be one the
    // user may only read.
    const QString text = Memo1->toPlainText();
    if (text == m_savedText)
        return;
    SaveTaskText(selectedTaskPath(), encodeTaskText(text, m_memoEncoding));
    m_savedText = text;
}

void TForm1::loadSelectedTask()
{
    // The editor was cleared: a file that cannot be read leaves it empty, and nothing to save.
    m_savedText = Memo1->toPlainText();
    QByteArray text;
    LoadTaskText(selectedTaskPath(), text);
    setMemoBytes(text);
    m_savedText = Memo1->toPlainText();
}

QByteArray TForm1::memoBytes() const
{
    return encodeTaskText(Memo1->toPlainText(), m_memoEncoding);
}

void TForm1::setMemoBytes(const QByteArray &bytes)
{
    Memo1->setPlainText(decodeTaskText(bytes, &m_memoEncoding));
}

int TForm1::memoLineCount() const
{
    return Memo1->lineCount();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        // The innermost control under the mouse with a hint wins, whichever of the nested
        // controls hears of the mouse first.
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            QWidget *under = widget->childAt(widget->mapFromGlobal(QCursor::pos()));
            for (QWidget *w = under ? under : widget; w && w != this; w = w->parentWidget()) {
                if (const auto hint = m_hints.constFind(w); hint != m_hints.cend()) {
                    StatusPanel->setText(*hint);
                    break;
                }
            }
        }
        break;
    // A link opens as a link does: a left click pressed and released on it.
    case QEvent::MouseButtonPress:
        if (watched == Label1 || watched == Label2)
            m_pressedLink = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                ? watched
                : nullptr;
        break;
    case QEvent::MouseButtonRelease:
        if (watched == Label1 || watched == Label2) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const bool clicked = watched == m_pressedLink && mouse->button() == Qt::LeftButton
                && static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint());
            m_pressedLink = nullptr;
            if (clicked)
                edge([&] { watched == Label1 ? Label1Click() : Label2Click(); });
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Errors --------------------------------------------------------------------------------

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
