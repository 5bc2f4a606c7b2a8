// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/formrig.h"

#include "app/tabcontrol.h"
#include "storage/taskfolder.h"

#include <QCheckBox>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

// The editor window as designed: its controls, their texts and places, menu, tooltips, hints
// and keyboard.
class TestLayout : public QObject
{
    Q_OBJECT

    FormRig m_rig;
    // Gives the rig's editor as a pointer so it can go wherever a QWidget pointer is wanted. The
    // rig is created once in initTestCase and shared by every test in this class, so whatever one
    // test leaves behind (a checked box, focus, the window size, a field's text) is what the next
    // test starts from.
    EditorWindow *form() { return &m_rig.editor(); }

    // Reads a control's visible caption by trying each widget kind in turn. A widget of none of
    // these kinds gives an empty string, so its row in controls() must expect an empty caption,
    // which skips the check.
    static QString caption(QWidget *widget)
    {
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            return button->text();
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // A link's text as shown, less its markup.
            QTextDocument shown;
            // The text is parsed as HTML every time, but the parsed form is used only for
            // rich-text labels. A plain-text label comes back exactly as set, even if it holds
            // angle brackets.
            shown.setHtml(label->text());
            return label->textFormat() == Qt::RichText ? shown.toPlainText() : label->text();
        }
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            return box->title();
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            return edit->text();
        return QString();
    }

private slots:
    // Runs once before all the tests: it clears the task folder, writes one task "a" (delay 1,
    // target a), then builds and shows the form. Waiting for the window to be exposed matters
    // because the geometries, grabs and mouse moves below need a window that is laid out and
    // mapped.
    void initTestCase()
    {
        cleanTaskFolder();
        // The name is appended straight to path(), so this relies on path() ending with a
        // separator.
        writeBytes(testTaskFolder().path() + "a.lst", "1\r\na\r\n");
        m_rig.create();
        form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form()));
    }

    void window()
    {
        QCOMPARE(form()->windowTitle(), QStringLiteral("Tempoly v1.22"));
        // frameGeometry includes the window system's title bar and borders, so this pins the outer
        // frame, not only the client area.
        QCOMPARE(form()->frameGeometry(), QRect(207, 140, 519, 363));
        QVERIFY(!form()->windowIcon().isNull());
        // The icon is in the program: a file name that names nothing gives an icon of nothing.
        QVERIFY(!form()->windowIcon().pixmap(32).isNull());
        // A font sized in points reports -1 here, so this also checks that the size was set in
        // pixels.
        QCOMPARE(form()->font().pixelSize(), 12);
        QCOMPARE(control<QStatusBar>(*form(), "StatusBar1")->height(), 19);
        QCOMPARE(control<QWidget>(*form(), "Panel1")->width(), 204);
        QCOMPARE(control<QWidget>(*form(), "Panel2")->width(), 17);
        // The tab control fills the space between the panels and follows the window's size.
        const int before = control<TabControl>(*form(), "TabControl1")->width();
        // Adding 100 to the width must add exactly 100 to the tab control, so both side panels
        // keep their widths. QTRY_COMPARE waits because the layout may apply the new size on a
        // later event.
        form()->resize(form()->width() + 100, form()->height() + 50);
        QTRY_COMPARE(control<TabControl>(*form(), "TabControl1")->width(), before + 100);
        QCOMPARE(control<QPlainTextEdit>(*form(), "Memo1")->parentWidget(),
            control<TabControl>(*form(), "TabControl1"));
        QVERIFY(control<TabControl>(*form(), "TabControl1")
                    ->pageRect()
                    .contains(control<QPlainTextEdit>(*form(), "Memo1")->geometry()));
        // Undoes the resize so the later tests, which compare fixed geometries, see the designed
        // size.
        form()->resize(form()->width() - 100, form()->height() - 50);
    }

    // Each row names a control by objectName. An empty caption or a null rect skips that check,
    // but the tooltip and hint are always compared: an empty tooltip must be empty, and an empty
    // hint means the status panel must not change.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry"); // null: not checked
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("hint");

        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "关于" << QRect(11, 8, 185, 169) << ""
                                   << "";
        QTest::newRow("Label4")
            << "Label4"
            << "   "
               "定制要运行的任务列表,在第一行填入延时的时间(秒)"
               "并在紧接的下行填入所要所要运行程序的绝对路径,可定制多个任务,支持多种文件(程序)类型,"
               "并自动与相关程序产生关联。请注意:所要运行的程序必须与要延时的时间成对出现。"
            << QRect(8, 16, 171, 97) << ""
            << "注意事项";
        QTest::newRow("Label3") << "Label3"
                                << "作者：Tempoly 开发组" << QRect() << ""
                                << "作者：Tempoly 开发组";
        QTest::newRow("Label2") << "Label2"
                                << "https://example.org/" << QRect() << "我的主页"
                                << "我的主页https://example.org/";
        QTest::newRow("Label1") << "Label1"
                                << "mailto:dev@example.org" << QRect() << "我的信箱"
                                << "我的信箱dev@example.org";
        QTest::newRow("CheckBox3")
            << "CheckBox3"
            << "启动后" << QRect(12, 183, 173, 17) << "本项在程序重新启动后生效"
            << "启动后自动运行上一次运行的任务";
        // The words after the box: the mouse goes through them to the check box.
        QTest::newRow("AutoRunDelayLabel") << "AutoRunDelayLabel"
                                           << "秒自动执行" << QRect() << ""
                                           << "启动后自动运行上一次运行的任务";
        QTest::newRow("Edit1") << "Edit1"
                               << "5" << QRect(66, 180, 30, 20) << ""
                               << "";
        QTest::newRow("UpDown1") << "UpDown1"
                                 << "" << QRect(96, 180, 17, 20) << ""
                                 << "";
        QTest::newRow("CheckBox2") << "CheckBox2"
                                   << "运行任务时进入最小化状态" << QRect(11, 202, 177, 17) << ""
                                   << "运行任务时进入最小化状态";
        QTest::newRow("CheckBox4")
            << "CheckBox4"
            << "执行关联文件显示中断窗口" << QRect(11, 220, 185, 17) << ""
            << "执行关联的*.lst文件时,是否显示出中断窗口(关闭中断窗口即可中断任务)";
        QTest::newRow("CheckBox1") << "CheckBox1"
                                   << "执行完毕后自动退出本程序" << QRect(11, 238, 185, 17) << ""
                                   << "执行完毕后自动退出本程序";
        QTest::newRow("Button1") << "Button1"
                                 << "运行!" << QRect(10, 261, 89, 25) << ""
                                 << "开始执行当前的任务";
        QTest::newRow("Button2") << "Button2"
                                 << "退出" << QRect(106, 261, 89, 25) << ""
                                 << "退出本程序(快捷键为Ctrl+Q)";
        QTest::newRow("Memo1") << "Memo1"
                               << "" << QRect()
                               << "如果你想暂时屏蔽掉某个任务中的项目，可以在前面加rem字样。"
                               << "按Ctrl+J添加新任务，Ctrl+D删除任务";
        QTest::newRow("TabControl1") << "TabControl1"
                                     << "" << QRect() << ""
                                     << "点击切换当前的任务";
    }

    // For each row this checks caption, geometry and tooltip, then hovers the control and checks
    // what the status panel says. The panel is reset to a marker text first, so a missing hint
    // shows as the marker still being there.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        QFETCH(QString, tooltip);
        QFETCH(QString, hint);

        // findChild searches recursively, so the control may sit inside panels or the group box.
        auto *widget = form()->findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        // The call is qualified because the fetched local QString named caption hides the static
        // member of the same name.
        if (!caption.isEmpty())
            QCOMPARE(::TestLayout::caption(widget), caption);
        if (!geometry.isNull())
            QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->toolTip(), tooltip);

        // The hint follows the mouse and stays until another control replaces it.
        control<QLabel>(*form(), "StatusPanel")->setText(QStringLiteral("before"));
        // A point of the control itself, not of a control lying over it.
        QWidget *target = name == QLatin1StringView("Memo1")
            ? control<QPlainTextEdit>(*form(), "Memo1")->viewport()
            : widget;
        QPoint point = target->rect().center();
        // The memo fills the tab control's page, so the centre of the first tab is used to land on
        // the tab bar itself.
        if (name == QLatin1StringView("TabControl1"))
            point = control<TabControl>(*form(), "TabControl1")->tabRect(0).center();
        else if (name == QLatin1StringView("CheckBox3") || name == QLatin1StringView("GroupBox1")
            || name == QLatin1StringView("AutoRunDelayLabel"))
            point = QPoint(4, 8);
        QTest::mouseMove(target, point);
        // With no hint expected, the panel is read at once without waiting, so any change the move
        // made would show.
        if (hint.isEmpty()) {
            QCOMPARE(control<QLabel>(*form(), "StatusPanel")->text(), QStringLiteral("before"));
        } else {
            QTRY_COMPARE(control<QLabel>(*form(), "StatusPanel")->text(), hint);
            // Moving onto Panel2 afterwards checks that leaving a control keeps its hint instead
            // of clearing it.
            QTest::mouseMove(control<QWidget>(*form(), "Panel2"),
                control<QWidget>(*form(), "Panel2")->rect().center());
            QCOMPARE(control<QLabel>(*form(), "StatusPanel")->text(), hint);
        }
    }

    // The row of the automatic start is drawn as the design's one caption, "启动后 秒自动执行" with
    // its eight spaces under the box of seconds, pixel for pixel; a click on its words after the
    // box toggles it as a click on its words before; a screen reader reads the row.
    void autoRunRow()
    {
        // Unchecked first so the grab matches the reference check box below, which is also
        // unchecked.
        auto *box = control<QCheckBox>(*form(), "CheckBox3");
        box->setChecked(false);
        // The reference widget copies the group box's font, palette and size, so a stock QCheckBox
        // with the one spaced caption, at the same geometry, draws exactly what the design showed.
        QWidget designed;
        designed.setFont(form()->font());
        designed.setPalette(box->parentWidget()->palette());
        designed.resize(box->parentWidget()->size());
        QCheckBox caption(QStringLiteral("启动后        秒自动执行"), &designed);
        caption.setGeometry(box->geometry());
        const QRect row = box->geometry();
        // Both images are converted to RGB32 so that pixel() compares colours, not storage
        // formats.
        const QImage want = designed.grab(row).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage got
            = box->parentWidget()->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(got.size(), want.size());
        // Under the box and its arrows the design showed the box: only the rest is compared.
        const QRect under = control<QWidget>(*form(), "Edit1")
                                ->geometry()
                                .united(control<QWidget>(*form(), "UpDown1")->geometry())
                                .translated(-row.topLeft());
        int compared = 0;
        for (int y = 0; y < want.height(); ++y) {
            for (int x = 0; x < want.width(); ++x) {
                if (under.contains(x, y))
                    continue;
                ++compared;
                QVERIFY2(got.pixel(x, y) == want.pixel(x, y),
                    qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
        // Ensures the mask did not hide nearly everything, which would make the pixel check pass
        // trivially.
        QVERIFY(compared > 100);

        auto *after = control<QLabel>(*form(), "AutoRunDelayLabel");
        // Clicking through the window handle at a mapped point sends the event through normal
        // hit-testing to whatever widget lies there, the label here, instead of delivering it to
        // the check box directly.
        QTest::mouseClick(form()->windowHandle(), Qt::LeftButton, {},
            after->mapTo(form(), after->rect().center()));
        QVERIFY(box->isChecked());
        // With the designed width of 173, box->width() / 8 is x = 21, which lies on the words
        // before the box of seconds.
        QTest::mouseClick(form()->windowHandle(), Qt::LeftButton, {},
            box->mapTo(form(), QPoint(box->width() / 8, box->height() / 2)));
        QVERIFY(!box->isChecked());
        control<QPushButton>(*form(), "Button1")->setFocus();
        // The accessible name joins the words around Edit1's current text, which is 5 from the
        // default settings.
        QCOMPARE(box->accessibleName(), QStringLiteral("启动后5秒自动执行"));
        control<QLineEdit>(*form(), "Edit1")->setText(QStringLiteral("12"));
        QCOMPARE(box->accessibleName(), QStringLiteral("启动后12秒自动执行"));
        // Restores the value the controls test expects for Edit1's caption.
        control<QLineEdit>(*form(), "Edit1")->setText(QStringLiteral("5"));
    }

    void tooltipColour()
    {
        // The tooltip palette is application-wide, so this checks a global the program sets, not a
        // property of the form.
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(221, 238, 255));
    }

    // An empty QKeySequence in a row means that action must have no shortcut at all.
    void menu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("N6") << "N6"
                            << "运行任务(&R)" << QKeySequence(Qt::CTRL | Qt::Key_R);
        QTest::newRow("NextItemAction")
            << "NextItemAction"
            << "立即启动下一项(&N)" << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("N4") << "N4"
                            << "添加任务(&J)" << QKeySequence(Qt::CTRL | Qt::Key_J);
        QTest::newRow("D1") << "D1"
                            << "删除任务(&D)" << QKeySequence(Qt::CTRL | Qt::Key_D);
        QTest::newRow("CheckAction") << "CheckAction"
                                     << "检查任务(&K)" << QKeySequence(Qt::CTRL | Qt::Key_K);
        QTest::newRow("LoginItemsAction") << "LoginItemsAction"
                                          << "整理登录启动项(&L)..." << QKeySequence();
        QTest::newRow("E1") << "E1"
                            << "退出(&E)" << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::newRow("N2") << "N2"
                            << "我的主页(&P)" << QKeySequence(Qt::CTRL | Qt::Key_P);
        QTest::newRow("N3") << "N3"
                            << "写信给我(&M)" << QKeySequence(Qt::CTRL | Qt::Key_M);
    }

    void menu()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        auto *action = form()->findChild<QAction *>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
    }

    // Separators have no objectName, so they are recorded as "-" to pin their place in the list.
    void menuOrder()
    {
        const QList<QAction *> menus = form()->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("任务(&R)"));
        QCOMPARE(menus[1]->text(), QStringLiteral("关于(&A)"));
        QStringList items;
        for (QAction *item : control<QMenu>(*form(), "R1")->actions())
            items.append(item->isSeparator() ? QStringLiteral("-") : item->objectName());
        QCOMPARE(items,
            (QStringList { "N6", "NextItemAction", "N4", "D1", "CheckAction", "LoginItemsAction",
                "-", "E1" }));
    }

    // The rig records opened links instead of opening them. It is cleared first so only this
    // test's clicks count, and the expected order shows labels and menu items reaching the same
    // targets.
    void links()
    {
        m_rig.links.clear();
        QTest::mouseClick(control<QLabel>(*form(), "Label2"), Qt::LeftButton);
        QTest::mouseClick(control<QLabel>(*form(), "Label1"), Qt::LeftButton);
        control<QAction>(*form(), "N2")->trigger();
        control<QAction>(*form(), "N3")->trigger();
        QCOMPARE(m_rig.links,
            (QList<QByteArray> { "https://example.org/", "mailto:dev@example.org",
                "https://example.org/", "mailto:dev@example.org" }));
    }

    // Starting from Button1, which holds focus at startup, this walks the focus chain and skips
    // widgets that take no focus, are hidden or have no name. Each step records a name and then
    // advances, so the advance after the last name is not checked.
    void keyboard()
    {
        QCOMPARE(QApplication::focusWidget(), control<QPushButton>(*form(), "Button1"));
        const QStringList expected { "Button1", "CheckBox1", "Button2", "CheckBox2", "CheckBox3",
            "Edit1", "UpDown1", "CheckBox4", "TabControl1", "Memo1" };
        QStringList order;
        QWidget *widget = control<QPushButton>(*form(), "Button1");
        for (int i = 0; i < expected.size(); ++i) {
            order.append(widget->objectName());
            widget = widget->nextInFocusChain();
            while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible()
                || widget->objectName().isEmpty())
                widget = widget->nextInFocusChain();
        }
        QCOMPARE(order, expected);

        // Enter in the editor is a new line; elsewhere it presses Run.
        control<QPlainTextEdit>(*form(), "Memo1")->setFocus();
        control<QPlainTextEdit>(*form(), "Memo1")->setPlainText(QStringLiteral("x"));
        control<QPlainTextEdit>(*form(), "Memo1")->moveCursor(QTextCursor::End);
        QTest::keyClick(control<QPlainTextEdit>(*form(), "Memo1"), Qt::Key_Return);
        QCOMPARE(control<QPlainTextEdit>(*form(), "Memo1")->toPlainText(), QStringLiteral("x\n"));
        // The button still shows its idle caption, which proves Return in the memo did not start a
        // run.
        QCOMPARE(control<QPushButton>(*form(), "Button1")->text(), QStringLiteral("运行!"));
        // Unchecked so the run started next does not minimize the window, which the later tests
        // need shown.
        control<QCheckBox>(*form(), "CheckBox2")->setChecked(false);
        control<QCheckBox>(*form(), "CheckBox1")->setFocus();
        QTest::keyClick(control<QCheckBox>(*form(), "CheckBox1"), Qt::Key_Return);
        // The caption switches to its running text only once a run has started from Return on a
        // check box.
        QCOMPARE(control<QPushButton>(*form(), "Button1")->text(), QStringLiteral("停止!"));
        // Ctrl+R, the shortcut of N6, stops the running task, and the caption switches back.
        QTest::keyClick(form(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(control<QPushButton>(*form(), "Button1")->text(), QStringLiteral("运行!"));
    }

    // The links keep the drag cursor over their text, and their colour is the palette's link
    // colour: blue by default, and whatever a dark palette gives it.
    void linkLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("default palette") << false;
        QTest::newRow("dark palette") << true;
    }

    // The palette is set before a fresh rig is built, so the new form picks it up. The shared form
    // is left as it was, and the old palette is put back at the end.
    void linkLook()
    {
        QFETCH(bool, dark);
        const QPalette before = QApplication::palette();
        QPalette palette = before;
        if (dark) {
            palette.setColor(QPalette::Window, QColor(53, 53, 53));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::Link, QColor(42, 230, 130));
            QApplication::setPalette(palette);
        }
        FormRig rig;
        rig.create();
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        const QColor link = palette.color(QPalette::Link);
        // In the default palette the link colour must be mostly blue: for example (0,0,255)
        // passes, since 255 exceeds twice 0 for both red and green.
        if (!dark)
            QVERIFY(link.blue() > 2 * link.red() && link.blue() > 2 * link.green());
        for (QLabel *label :
            { control<QLabel>(*rig.form, "Label1"), control<QLabel>(*rig.form, "Label2") }) {
            const QImage image = label->grab().toImage();
            bool linkColoured = false;
            bool pureBlue = false;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    linkColoured = linkColoured || pixel == link;
                    pureBlue = pureBlue || pixel == QColor(Qt::blue);
                }
            }
            QVERIFY2(linkColoured, qPrintable(label->objectName()));
            // Pure blue may appear only if it is the palette's link colour, so the labels cannot
            // be painting a fixed blue.
            QCOMPARE(pureBlue, link == QColor(Qt::blue));
            QTest::mouseMove(label, label->rect().center());
            // QTRY_COMPARE waits because the cursor shape can update on an event after the move.
            QTRY_COMPARE(label->cursor().shape(), Qt::DragMoveCursor);
        }
        QApplication::setPalette(before);
    }
};

// QTEST_MAIN builds the application and runs the private slots in declaration order, which the
// shared rig depends on.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
