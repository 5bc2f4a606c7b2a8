// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The editor's description: its controls with their places, captions and hints, and its menu.
// The handlers they are connected to live in editorwindow.cpp.
#include "app/editorwindow.h"

#include "app/settingsbinding.h"
#include "app/tabcontrol.h"
#include "app/translations.h"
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
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtMath>

#include <algorithm>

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

// A check box whose whole row takes its clicks, the words after its box of seconds included,
// which stand in a label of their own over it.
class RowCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// One line of plain text, drawn from a fraction of a pixel into the label, as the letters of a
// longer caption stand whose end it shows.
class TextLabel : public QLabel
{
public:
    using QLabel::QLabel;
    void setTextOffset(qreal offset) { m_offset = offset; }

    QSize sizeHint() const override { return QLabel::sizeHint() + QSize(qCeil(m_offset), 0); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        // Clipped at the label's whole pixels, as a caption is at its text area's.
        painter.setClipRect(contentsRect());
        painter.drawText(QRectF(contentsRect()).adjusted(m_offset, 0, 0, 0),
            int(alignment()) | Qt::TextSingleLine | Qt::TextDontClip, text());
    }

private:
    qreal m_offset = 0;
};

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
        tr("   "
           "定制要运行的任务列表,在第一行填入延时的时间(秒)"
           "并在紧接的下行填入所要所要运行程序的绝对路径,可定制多个任务,支持多种文件(程序)类型,"
           "并自动与相关程序产生关联。请注意:所要运行的程序必须与要延时的时间成对出现。"),
        m_aboutBox);
    m_notesLabel->setObjectName(QStringLiteral("Label4"));
    m_notesLabel->setGeometry(8, 16, 171, 97);
    m_notesLabel->setWordWrap(true);
    m_notesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (interfaceLanguage() == InterfaceLanguage::Chinese)
        fitText(m_notesLabel);

    m_creditLabel = new QLabel(tr("作者：%1").arg(authorName()), m_aboutBox);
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

    // The automatic start's row is one sentence around its box of seconds: the check box's
    // caption before the box, a label after it, so that each language places its words.
    //: %1 stands for the box of seconds, in the sentence that the check box and a label share.
    const QString autoRunSentence = tr("启动后%1秒自动执行");
    const qsizetype delayAt = std::max<qsizetype>(autoRunSentence.indexOf(u"%1"), 0);
    m_autoRunBox = new RowCheckBox(autoRunSentence.left(delayAt).trimmed(), m_sidePanel);
    m_autoRunBox->setObjectName(QStringLiteral("CheckBox3"));
    m_autoRunBox->setToolTip(tr("本项在程序重新启动后生效"));

    m_autoRunDelayEdit = new QLineEdit(m_sidePanel);
    m_autoRunDelayEdit->setObjectName(QStringLiteral("Edit1"));
    m_autoRunDelayEdit->setLayoutDirection(Qt::LeftToRight);
    m_autoRunDelayEdit->setValidator(new QIntValidator(0, 999, m_autoRunDelayEdit));
    m_autoRunDelayEdit->setAccessibleName(tr("自动执行前的秒数"));

    m_autoRunDelayArrows = new UpDown(m_sidePanel);
    m_autoRunDelayArrows->setObjectName(QStringLiteral("UpDown1"));
    m_autoRunDelayArrows->setRange(0, 999);
    m_autoRunDelayArrows->setAssociate(m_autoRunDelayEdit);

    // Clicks and the mouse's hints go through it to the check box below.
    auto *afterBox = new TextLabel(autoRunSentence.mid(delayAt + 2).trimmed(), m_sidePanel);
    m_autoRunDelayLabel = afterBox;
    m_autoRunDelayLabel->setObjectName(QStringLiteral("AutoRunDelayLabel"));
    m_autoRunDelayLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_autoRunDelayLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    {
        // The design wrote the row as one caption, "启动后        秒自动执行", with eight spaces
        // under the box: the words after the box stand where that caption put them, and end
        // where its text ended, in the check box's own text area. Longer words before the box
        // move the box and the words after it along; longer words after it widen the row.
        const QFontMetricsF metrics(m_autoRunBox->font());
        const auto textArea = [this](int width) {
            QStyleOptionButton option;
            option.initFrom(m_autoRunBox);
            option.rect = QRect(0, 0, width, 17);
            return m_autoRunBox->style()
                ->subElementRect(QStyle::SE_CheckBoxContents, &option, m_autoRunBox)
                .translated(12, 183);
        };
        // The design's box covers the blank after its last character; other words keep a gap.
        const int longer = qCeil(metrics.horizontalAdvance(m_autoRunBox->text())
            - metrics.horizontalAdvance(QStringLiteral("启动后")));
        const int shift = longer > 0 ? longer + 3 : 0;
        const qreal after = textArea(173).x()
            + metrics.horizontalAdvance(QStringLiteral("启动后        ")) + shift;
        int width = 173 + shift;
        if (interfaceLanguage() != InterfaceLanguage::Chinese) {
            const qreal end = after + metrics.horizontalAdvance(m_autoRunDelayLabel->text());
            width += std::max(0, qCeil(end) + 1 - (textArea(width).right() + 1));
        }
        const QRect text = textArea(width);
        // The caption's letters stand at fractions of a pixel, and their ink may begin a little
        // before them: the label starts a pixel earlier and draws from the same fraction.
        const int labelX = int(std::floor(after)) - 1;
        afterBox->setTextOffset(after - labelX);
        m_autoRunDelayEdit->setGeometry(66 + shift, 180, 30, 20);
        m_autoRunDelayArrows->setGeometry(96 + shift, 180, 17, 20);
        m_autoRunBox->setGeometry(12, 183, width, 17);
        m_autoRunDelayLabel->setGeometry(
            QRect(QPoint(labelX, text.top()), QPoint(text.right(), text.bottom())));
    }
    connect(m_autoRunDelayEdit, &QLineEdit::textChanged, this, &EditorWindow::updateAutoRunName);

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
    // While a notice stands in the status panel, the hints go beside it.
    m_hintText = new QLabel(m_statusBar);
    m_hintText->setObjectName(QStringLiteral("HintPanel"));
    m_statusBar->addWidget(m_hintText, 1);
    m_hintText->hide();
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
        { m_homePageLink, tr("我的主页%1").arg(homePage()) },
        { m_mailLink, tr("我的信箱%1").arg(mailAddress()) },
        { m_creditLabel, tr("作者：%1").arg(authorName()) },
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
    updateAutoRunName();

    const QSize growth = growForTexts();
    m_frame = designedFrame.adjusted(0, 0, growth.width(), growth.height());
    resize(size() + growth);
    // The window is no smaller than its side panel, beside a task's text that still shows a
    // few lines and columns.
    m_tasks->setMinimumSize(160, 120);
    m_sidePanel->setMinimumHeight(m_exitButton->geometry().bottom() + 5);
}

void EditorWindow::updateAutoRunName()
{
    // The check box's name for a screen reader is the row's whole sentence.
    m_autoRunBox->setAccessibleName(tr("启动后%1秒自动执行").arg(m_autoRunDelayEdit->text()));
}

QSize EditorWindow::growForTexts()
{
    // The design's Chinese keeps the design. A translation's texts may need more room at the
    // size of the rest: the side panel widens for the widest, and the notes' box grows down for
    // its text, moving what is below it down. The frame grows by as much.
    if (interfaceLanguage() == InterfaceLanguage::Chinese)
        return { 0, 0 };
    int wider = 0;
    for (QCheckBox *box : { m_minimizeOnRunBox, m_showRunWindowBox, m_exitAfterRunBox })
        wider = std::max(wider, box->sizeHint().width() - box->width());
    wider = std::max(wider, m_autoRunBox->geometry().right() + 1 - 196);
    // Run becomes Stop during a run: the button has room for both.
    for (const QString &caption : { runningCaption(), tr("退出"), idleCaption() }) {
        QPushButton &button = caption == tr("退出") ? *m_exitButton : *m_runButton;
        const QString shown = button.text();
        button.setText(caption);
        wider = std::max(wider, 2 * (button.sizeHint().width() - button.width()));
        button.setText(shown);
    }
    for (QLabel *label : { m_creditLabel, m_homePageLink, m_mailLink })
        wider = std::max(wider, label->geometry().right() + 1 - (m_aboutBox->width() - 4));
    wider = std::max(wider, m_aboutBox->minimumSizeHint().width() - m_aboutBox->width());
    wider += wider % 2;
    const int lower = std::max(
        0, m_notesLabel->heightForWidth(m_notesLabel->width() + wider) - m_notesLabel->height());
    if (wider == 0 && lower == 0)
        return { 0, 0 };

    m_sidePanel->setFixedWidth(m_sidePanel->width() + wider);
    m_aboutBox->resize(m_aboutBox->size() + QSize(wider, lower));
    m_notesLabel->resize(m_notesLabel->size() + QSize(wider, lower));
    for (QLabel *label : { m_creditLabel, m_homePageLink, m_mailLink })
        label->move(label->pos() + QPoint(0, lower));
    for (QWidget *widget : m_sidePanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (widget != m_aboutBox)
            widget->move(widget->pos() + QPoint(0, lower));
    }
    for (QCheckBox *box : { m_minimizeOnRunBox, m_showRunWindowBox, m_exitAfterRunBox })
        box->resize(box->width() + wider, box->height());
    m_runButton->resize(m_runButton->width() + wider / 2, m_runButton->height());
    m_exitButton->setGeometry(m_exitButton->geometry().adjusted(wider / 2, 0, wider, 0));
    return { wider, lower };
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
    QAction *loginItems = taskMenu->addAction(tr("整理登录启动项(&L)..."));
    loginItems->setObjectName(QStringLiteral("LoginItemsAction"));
    connect(loginItems, &QAction::triggered, this, atEdge(&EditorWindow::organizeLoginItems));
    taskMenu->addSeparator()->setObjectName(QStringLiteral("N5"));
    action(taskMenu, "E1", tr("退出(&E)"), Qt::CTRL | Qt::Key_Q, &EditorWindow::exitProgram);

    QMenu *aboutMenu = menuBar()->addMenu(tr("关于(&A)"));
    aboutMenu->setObjectName(QStringLiteral("N1"));
    action(aboutMenu, "N2", tr("我的主页(&P)"), Qt::CTRL | Qt::Key_P, &EditorWindow::openHomePage);
    action(aboutMenu, "N3", tr("写信给我(&M)"), Qt::CTRL | Qt::Key_M, &EditorWindow::writeMail);
}
