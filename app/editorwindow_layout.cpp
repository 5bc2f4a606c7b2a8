// The editor's description: its controls with their places, captions and hints, and its menu.
// The handlers they are connected to live in editorwindow.cpp.
#include "app/editorwindow.h"

#include "app/settingsbinding.h"
#include "app/tabcontrol.h"
#include "app/updown.h"
#include "storage/settings.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

namespace {

QFont designFont()
{
    // "宋体" where it exists; otherwise a face with the same half-width Latin letters, so that
    // the captions keep their designed widths.
    QFont font;
    font.setFamilies({ QStringLiteral("宋体"), QStringLiteral("SimSun"),
        QStringLiteral("WenQuanYi Micro Hei Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC") });
    font.setPixelSize(12);
    return font;
}

// A contact link: the address as its text, in the palette's link colour, opened by a left click.
QLabel *linkLabel(QWidget *parent, const QString &address)
{
    auto *label
        = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(false);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::DragMoveCursor);
    // A label shows the pointing hand over its link; this one keeps the drag cursor.
    QObject::connect(label, &QLabel::linkHovered, label, [label](const QString &link) {
        if (!link.isEmpty())
            label->setCursor(Qt::DragMoveCursor);
    });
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

void EditorWindow::createControls()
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

    m_leftStrip = new QFrame(client);
    m_leftStrip->setObjectName(QStringLiteral("Panel2"));
    m_leftStrip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_leftStrip->setFixedWidth(17);

    m_tasks = new TabControl(client);
    m_tasks->setObjectName(QStringLiteral("TabControl1"));
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName(QStringLiteral("Memo1"));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab goes on to the next control, as in the window's other controls; a tab character in a
    // task's text stands at a stop every eight average characters.
    m_editor->setTabChangesFocus(true);
    m_editor->setTabStopDistance(8 * QFontMetricsF(font()).averageCharWidth());
    m_editor->installEventFilter(this);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setToolTip(tr("如果你想暂时屏蔽掉某个任务中的项目，可以在前面加rem字样。"));
    m_editor->setAccessibleName(tr("任务内容"));
    m_tasks->setPage(m_editor);

    m_sidePanel = new QWidget(client);
    m_sidePanel->setObjectName(QStringLiteral("Panel1"));
    m_sidePanel->setFixedWidth(204);

    row->addWidget(m_leftStrip);
    row->addWidget(m_tasks, 1);
    row->addWidget(m_sidePanel);

    m_aboutBox = new QGroupBox(tr("关于"), m_sidePanel);
    m_aboutBox->setObjectName(QStringLiteral("GroupBox1"));
    m_aboutBox->setGeometry(11, 8, 185, 169);

    m_notesLabel = new QLabel(
        QStringLiteral(
            "   "
            "定制要运行的任务列表,在第一行填入延时的时间(秒)"
            "并在紧接的下行填入所要所要运行程序的绝对路径,可定制多个任务,支持多种文件(程序)类型,"
            "并自动与相关程序产生关联。请注意:所要运行的程序必须与要延时的时间成对出现。"),
        m_aboutBox);
    m_notesLabel->setObjectName(QStringLiteral("Label4"));
    m_notesLabel->setGeometry(8, 16, 171, 97);
    m_notesLabel->setWordWrap(true);
    m_notesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fitText(m_notesLabel);

    m_creditLabel = new QLabel(tr("作者：") + authorName(), m_aboutBox);
    m_creditLabel->setObjectName(QStringLiteral("Label3"));
    m_creditLabel->move(34, 116);
    setBlue(m_creditLabel);

    m_homePageLink = linkLabel(m_aboutBox, homePage());
    m_homePageLink->setObjectName(QStringLiteral("Label2"));
    m_homePageLink->move(16, 132);
    m_homePageLink->setToolTip(tr("我的主页"));

    m_mailLink = linkLabel(m_aboutBox, QStringLiteral("mailto:") + mailAddress());
    m_mailLink->setObjectName(QStringLiteral("Label1"));
    m_mailLink->move(13, 148);
    m_mailLink->setToolTip(tr("我的信箱"));
    for (QLabel *label : { m_mailLink, m_homePageLink, m_creditLabel })
        label->adjustSize();

    m_autoRunBox = new QCheckBox(tr("启动后        秒自动执行"), m_sidePanel);
    m_autoRunBox->setObjectName(QStringLiteral("CheckBox3"));
    m_autoRunBox->setGeometry(12, 183, 173, 17);
    m_autoRunBox->setToolTip(tr("本项在程序重新启动后生效"));

    m_autoRunDelayEdit = new QLineEdit(m_sidePanel);
    m_autoRunDelayEdit->setObjectName(QStringLiteral("Edit1"));
    m_autoRunDelayEdit->setGeometry(66, 180, 30, 20);
    m_autoRunDelayEdit->setLayoutDirection(Qt::LeftToRight);
    m_autoRunDelayEdit->setValidator(new QIntValidator(0, 999, m_autoRunDelayEdit));
    m_autoRunDelayEdit->setAccessibleName(tr("自动执行前的秒数"));

    m_autoRunDelayArrows = new UpDown(m_sidePanel);
    m_autoRunDelayArrows->setObjectName(QStringLiteral("UpDown1"));
    m_autoRunDelayArrows->setGeometry(96, 180, 17, 20);
    m_autoRunDelayArrows->setRange(0, 999);
    m_autoRunDelayArrows->setAssociate(m_autoRunDelayEdit);

    m_minimizeOnRunBox = new QCheckBox(tr("运行任务时进入最小化状态"), m_sidePanel);
    m_minimizeOnRunBox->setObjectName(QStringLiteral("CheckBox2"));
    m_minimizeOnRunBox->setGeometry(11, 202, 177, 17);

    m_showRunWindowBox = new QCheckBox(tr("执行关联文件显示中断窗口"), m_sidePanel);
    m_showRunWindowBox->setObjectName(QStringLiteral("CheckBox4"));
    m_showRunWindowBox->setGeometry(11, 220, 185, 17);

    m_exitAfterRunBox = new QCheckBox(tr("执行完毕后自动退出本程序"), m_sidePanel);
    m_exitAfterRunBox->setObjectName(QStringLiteral("CheckBox1"));
    m_exitAfterRunBox->setGeometry(11, 238, 185, 17);

    m_runButton = new QPushButton(idleCaption(), m_sidePanel);
    m_runButton->setObjectName(QStringLiteral("Button1"));
    m_runButton->setGeometry(10, 261, 89, 25);

    m_exitButton = new QPushButton(tr("退出"), m_sidePanel);
    m_exitButton->setObjectName(QStringLiteral("Button2"));
    m_exitButton->setGeometry(106, 261, 89, 25);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setFixedHeight(19);
    m_statusBar->setSizeGripEnabled(true);
    m_statusText = new QLabel(m_statusBar);
    m_statusText->setObjectName(QStringLiteral("StatusPanel"));
    m_statusBar->addWidget(m_statusText, 1);
    // The countdown stands on the right, beside the hints. Plain text: a target is shown as it
    // reads, an "&" or a "<b>" in it included. Its full text never widens the window.
    m_countdown = new QLabel(m_statusBar);
    m_countdown->setObjectName(QStringLiteral("CountdownLabel"));
    m_countdown->setTextFormat(Qt::PlainText);
    m_countdown->setMinimumWidth(1);
    m_statusBar->addPermanentWidget(m_countdown);
    setStatusBar(m_statusBar);

    // Status-bar hints: each control's status tip, which the window keeps until another
    // control's replaces it.
    const std::pair<QWidget *, QString> hints[] = {
        { m_editor, tr("按Ctrl+J添加新任务，Ctrl+D删除任务") },
        { m_tasks, tr("点击切换当前的任务") },
        { m_runButton, tr("开始执行当前的任务") },
        { m_exitButton, tr("退出本程序(快捷键为Ctrl+Q)") },
        { m_exitAfterRunBox, tr("执行完毕后自动退出本程序") },
        { m_minimizeOnRunBox, tr("运行任务时进入最小化状态") },
        { m_autoRunBox, tr("启动后自动运行上一次运行的任务") },
        { m_showRunWindowBox,
            tr("执行关联的*.lst文件时,是否显示出中断窗口(关闭中断窗口即可中断任务)") },
        { m_notesLabel, tr("注意事项") },
        { m_homePageLink, tr("我的主页") + homePage() },
        { m_mailLink, tr("我的信箱") + mailAddress() },
        { m_creditLabel, tr("作者：") + authorName() },
    };
    for (const auto &[widget, hint] : hints)
        widget->setStatusTip(hint);

    connect(m_runButton, &QPushButton::clicked, this, atEdge(&EditorWindow::runOrStop));
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { m_closeSaveFailed = false; });
    connect(m_mailLink, &QLabel::linkActivated, this, atEdge(&EditorWindow::writeMail));
    connect(m_homePageLink, &QLabel::linkActivated, this, atEdge(&EditorWindow::openHomePage));
    connect(m_exitButton, &QPushButton::clicked, this, atEdge(&EditorWindow::exitProgram));
    connect(m_autoRunBox, &QCheckBox::clicked, this, atEdge(&EditorWindow::autoRunBoxClicked));
    connect(m_autoRunDelayArrows, &UpDown::clicked, this, atEdge(&EditorWindow::showAutoRunDelay));
    m_tasks->onChanging = [this] { return edge([this] { leaveSelectedTask(); }); };
    connect(m_tasks, &TabControl::currentChanged, this, atEdge(&EditorWindow::showSelectedTask));

    // Enter presses the default button wherever the focus is, except in the editor, which takes
    // it for a new line, and on another button, which it presses instead.
    for (const QKeySequence &key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, this);
        m_enterKeys.append(shortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            auto *button = qobject_cast<QPushButton *>(focusWidget());
            (button ? button : m_runButton)->click();
        });
    }

    setTabOrder(m_runButton, m_exitAfterRunBox);
    setTabOrder(m_exitAfterRunBox, m_exitButton);
    setTabOrder(m_exitButton, m_minimizeOnRunBox);
    setTabOrder(m_minimizeOnRunBox, m_autoRunBox);
    setTabOrder(m_autoRunBox, m_autoRunDelayEdit);
    setTabOrder(m_autoRunDelayEdit, m_autoRunDelayArrows);
    setTabOrder(m_autoRunDelayArrows, m_showRunWindowBox);
    setTabOrder(m_showRunWindowBox, m_tasks);
    setTabOrder(m_tasks, m_editor);
    m_runButton->setFocus();
    // The options' first values are their defaults, until the settings file is read.
    showSettings(*this, Settings());
}

void EditorWindow::createMenu()
{
    auto action = [this](QMenu *menu, const char *name, const QString &caption, QKeyCombination key,
                      void (EditorWindow::*handler)()) {
        QAction *item = menu->addAction(caption);
        item->setObjectName(QLatin1StringView(name));
        item->setShortcut(QKeySequence(key));
        item->setShortcutContext(Qt::WindowShortcut);
        connect(item, &QAction::triggered, this, atEdge(handler));
        return item;
    };

    QMenu *taskMenu = menuBar()->addMenu(tr("任务(&R)"));
    taskMenu->setObjectName(QStringLiteral("R1"));
    action(taskMenu, "N6", tr("运行任务(&R)"), Qt::CTRL | Qt::Key_R, &EditorWindow::runOrStop);
    m_nextItemAction = action(taskMenu, "NextItemAction", tr("立即启动下一项(&N)"),
        Qt::CTRL | Qt::Key_N, &EditorWindow::launchNextItem);
    m_nextItemAction->setEnabled(false);
    action(taskMenu, "N4", tr("添加任务(&J)"), Qt::CTRL | Qt::Key_J, &EditorWindow::addTask);
    action(taskMenu, "D1", tr("删除任务(&D)"), Qt::CTRL | Qt::Key_D, &EditorWindow::deleteTask);
    m_checkAction = action(taskMenu, "CheckAction", tr("检查任务(&K)"), Qt::CTRL | Qt::Key_K,
        &EditorWindow::checkTask);
    taskMenu->addSeparator()->setObjectName(QStringLiteral("N5"));
    action(taskMenu, "E1", tr("退出(&E)"), Qt::CTRL | Qt::Key_Q, &EditorWindow::exitProgram);

    QMenu *aboutMenu = menuBar()->addMenu(tr("关于(&A)"));
    aboutMenu->setObjectName(QStringLiteral("N1"));
    action(aboutMenu, "N2", tr("我的主页(&P)"), Qt::CTRL | Qt::Key_P, &EditorWindow::openHomePage);
    action(aboutMenu, "N3", tr("写信给我(&M)"), Qt::CTRL | Qt::Key_M, &EditorWindow::writeMail);
}
