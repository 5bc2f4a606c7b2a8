// The window's description: its controls with their places, captions and hints, and its menu.
// The handlers they are connected to live in Unit1.cpp.
#include "app/Unit1.h"

#include "app/formtexts.h"
#include "app/tabcontrol.h"
#include "app/updown.h"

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

using namespace FormTexts;

namespace {

// The window's font, set on the window before any control exists so that every control takes it;
// the families are tried in their listed order, and a pixel size rather than a point size keeps
// the captions at the height their fixed boxes were laid out for.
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
    // The %1 fills both the link target and the shown text, each from the HTML-escaped address, so
    // an ampersand or a quote in it cannot break the markup.
    auto *label
        = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // A click only emits linkActivated, which createControls connects to Label1Click or
    // Label2Click; they open the address through the services' openLink.
    label->setOpenExternalLinks(false);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::DragMoveCursor);
    // A label shows the pointing hand over its link; this one keeps the drag cursor.
    QObject::connect(label, &QLabel::linkHovered, label, [label](const QString &link) {
        // linkHovered also fires with an empty link when the mouse leaves the link, and that case
        // is left alone.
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
    // Shrinks one pixel at a time and stops at the first size whose word-wrapped text fits the
    // box, or at 9 px even if it still does not fit. For example, 12 px text needing 104 px in a
    // 97 px box tries 11 px next. The label's rect must already be its fixed geometry, so this is
    // called after setGeometry and setWordWrap.
    while (font.pixelSize() > 9) {
        const QRect needed = QFontMetrics(font).boundingRect(box, Qt::TextWordWrap, label->text());
        if (needed.height() <= box.height())
            break;
        font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
}

// WindowText is the role a label draws its text in.
void setBlue(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    widget->setPalette(palette);
}

} // namespace

// Runs only for the editor, from the constructor. The font is set first because the tab stop below
// is measured with font(). The reduced size is only a first guess at the client area;
// placeInDesignedFrame replaces it with the designed frame minus the real margins.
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

    // In the row, Panel2 and Panel1 have fixed widths and TabControl1 has stretch 1, so only the
    // tab control grows or shrinks with the window.
    Panel2 = new QFrame(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setFixedWidth(17);

    TabControl1 = new TabControl(client);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab goes on to the next control, as in the window's other controls; a tab character in a
    // task's text stands at a stop every eight average characters.
    Memo1->setTabChangesFocus(true);
    // For example, an average character width of 6 px puts a stop every 48 px.
    Memo1->setTabStopDistance(8 * QFontMetricsF(font()).averageCharWidth());
    // This filter lets eventFilter turn Shift+Enter into a plain '\n'.
    Memo1->installEventFilter(this);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setToolTip(QStringLiteral("如果你想暂时屏蔽掉某个任务中的项目，可以在前面加rem字样。"));
    Memo1->setAccessibleName(QStringLiteral("任务内容"));
    TabControl1->setPage(Memo1);

    // Panel1 has no layout: every child below is placed by absolute coordinates inside its 204 px
    // width.
    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(204);

    row->addWidget(Panel2);
    row->addWidget(TabControl1, 1);
    row->addWidget(Panel1);

    GroupBox1 = new QGroupBox(QStringLiteral("关于"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(11, 8, 185, 169);

    // Label4 gets a fixed 171×97 box, and fitText then shrinks its font until the notes fit that
    // box.
    Label4 = new QLabel(
        QStringLiteral(
            "   "
            "定制要运行的任务列表,在第一行填入延时的时间(秒)"
            "并在紧接的下行填入所要所要运行程序的绝对路径,可定制多个任务,支持多种文件(程序)类型,"
            "并自动与相关程序产生关联。请注意:所要运行的程序必须与要延时的时间成对出现。"),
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

    Label1 = linkLabel(GroupBox1, QStringLiteral("mailto:") + mailAddress);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(13, 148);
    Label1->setToolTip(QStringLiteral("我的信箱"));
    // These labels were only moved, so adjustSize gives each one the size its text needs.
    for (QLabel *label : { Label1, Label2, Label3 })
        label->adjustSize();

    // The run of spaces in the caption leaves room for Edit1 and UpDown1, which sit over it at x
    // 66 to 113. Because they are created later, they stack above the check box.
    CheckBox3 = new QCheckBox(QStringLiteral("启动后        秒自动执行"), Panel1);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setGeometry(12, 183, 173, 17);
    CheckBox3->setToolTip(QStringLiteral("本项在程序重新启动后生效"));

    Edit1 = new QLineEdit(QStringLiteral("1"), Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(66, 180, 30, 20);
    Edit1->setLayoutDirection(Qt::LeftToRight);
    // The validator's range 0 to 999 matches UpDown1's range. NoParam later writes the saved
    // seconds into both controls.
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
    // These checked defaults hold only until NoParam applies the settings read from the task
    // folder.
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
    // With stretch 1 the panel takes the whole bar; event() writes each non-empty status tip into
    // it.
    StatusBar1->addWidget(StatusPanel, 1);
    setStatusBar(StatusBar1);

    // Status-bar hints: each control's status tip, which the window keeps until another
    // control's replaces it.
    const std::pair<QWidget *, QString> hints[] = {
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
    for (const auto &[widget, hint] : hints)
        widget->setStatusTip(hint);

    // atEdge runs each handler inside edge, so an Error it raises ends up in the error box instead
    // of unwinding through Qt.
    connect(Button1, &QPushButton::clicked, this, atEdge(&TForm1::Button1Click));
    // Any edit clears the flag that a failed close-time save sets, so the next close tries the
    // save again.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { m_closeSaveFailed = false; });
    connect(Label1, &QLabel::linkActivated, this, atEdge(&TForm1::Label1Click));
    connect(Label2, &QLabel::linkActivated, this, atEdge(&TForm1::Label2Click));
    connect(Button2, &QPushButton::clicked, this, atEdge(&TForm1::Button2Click));
    connect(CheckBox3, &QCheckBox::clicked, this, atEdge(&TForm1::CheckBox3Click));
    connect(UpDown1, &UpDown::clicked, this, atEdge(&TForm1::UpDown1Click));
    // The result of edge is returned here, so a save that throws answers false, while
    // TabControl1Changing itself always answers true.
    TabControl1->onChanging = [this] { return edge([this] { TabControl1Changing(); }); };
    connect(TabControl1, &TabControl::currentChanged, this, atEdge(&TForm1::TabControl1Change));

    // Enter presses the default button wherever the focus is, except in the editor, which takes
    // it for a new line, and on another button, which it presses instead.
    for (const QKeySequence &key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        // Each shortcut belongs to the window and is kept in m_enterKeys. It clicks the focused
        // button if there is one, otherwise Button1, whose caption toggles between run and stop.
        auto *shortcut = new QShortcut(key, this);
        m_enterKeys.append(shortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            auto *button = qobject_cast<QPushButton *>(focusWidget());
            (button ? button : Button1)->click();
        });
    }

    // The chain starts at Button1, which also gets the first focus below, and ends in the editor.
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
    // Every item gets its designer name as its object name and a shortcut that works anywhere in
    // the window. Its handler runs through atEdge, like the controls' handlers.
    auto action = [this](QMenu *menu, const char *name, const QString &caption, QKeyCombination key,
                      void (TForm1::*handler)()) {
        QAction *item = menu->addAction(caption);
        item->setObjectName(QLatin1StringView(name));
        item->setShortcut(QKeySequence(key));
        item->setShortcutContext(Qt::WindowShortcut);
        connect(item, &QAction::triggered, this, atEdge(handler));
        return item;
    };

    R1 = menuBar()->addMenu(QStringLiteral("任务(&R)"));
    R1->setObjectName(QStringLiteral("R1"));
    // Ctrl+R shares Button1Click, so it starts a run or stops the current one, just as the button
    // does.
    N6 = action(
        R1, "N6", QStringLiteral("运行任务(&R)"), Qt::CTRL | Qt::Key_R, &TForm1::Button1Click);
    N4 = action(R1, "N4", QStringLiteral("添加任务(&J)"), Qt::CTRL | Qt::Key_J, &TForm1::N4Click);
    D1 = action(R1, "D1", QStringLiteral("删除任务(&D)"), Qt::CTRL | Qt::Key_D, &TForm1::D1Click);
    // The separator is itself a QAction; it is kept as N5 under its designer name.
    N5 = R1->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    // Exit shares Button2Click, so it takes the same close path, which saves the selected task's
    // text first.
    E1 = action(R1, "E1", QStringLiteral("退出(&E)"), Qt::CTRL | Qt::Key_Q, &TForm1::Button2Click);

    N1 = menuBar()->addMenu(QStringLiteral("关于(&A)"));
    N1->setObjectName(QStringLiteral("N1"));
    // The About items reuse the link labels' handlers and open the same two addresses.
    N2 = action(
        N1, "N2", QStringLiteral("我的主页(&P)"), Qt::CTRL | Qt::Key_P, &TForm1::Label2Click);
    N3 = action(
        N1, "N3", QStringLiteral("写信给我(&M)"), Qt::CTRL | Qt::Key_M, &TForm1::Label1Click);
}
