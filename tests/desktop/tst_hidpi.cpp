// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop.h"
#include "support/formrig.h"
#include "support/need.h"

#include "app/tabcontrol.h"
#include "storage/taskfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>

// The program on a screen of twice the designed density (QT_SCALE_FACTOR=2, as a 192-dpi
// screen gives), under X11 and a window manager: the design is laid out at 96 dpi and must
// scale as a whole. Needs a display (xvfb-run), openbox and the X11 tools.
class TestHiDpi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FormRig m_rig;
    Openbox m_windowManager;
    X11Display m_x11 { QProcessEnvironment::systemEnvironment() };

    // The window's outer place and size in device pixels, frame included.
    QRect frame(quint32 window) const
    {
        const std::optional<QMargins> extents = m_x11.frameExtents(window);
        return extents ? m_x11.geometry(window).marginsAdded(*extents) : QRect();
    }

    // Within two device pixels on every side: the window manager's frame does not scale, and Qt
    // rounds it to whole logical pixels.
    static bool near(const QRect &got, const QRect &wanted)
    {
        const QMargins off(got.left() - wanted.left(), got.top() - wanted.top(),
            got.right() - wanted.right(), got.bottom() - wanted.bottom());
        return qAbs(off.left()) <= 2 && qAbs(off.top()) <= 2 && qAbs(off.right()) <= 2
            && qAbs(off.bottom()) <= 2;
    }

    // The part of a picture that is drawn on its background, the colour it has most of.
    static QRect ink(const QImage &picture)
    {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        }
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        }
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAbs(qRed(pixel) - qRed(background)) + qAbs(qGreen(pixel) - qGreen(background))
                        + qAbs(qBlue(pixel) - qBlue(background))
                    > 48)
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }

    // Where the editor's frame belongs in device pixels: twice the design, moved left just as far
    // as the screen needs, as a 1280 x 1024 screen does at this scale (640 x 512 logical).
    QRect expectedFrame() const
    {
        const QRect design(414, 280, 1038, 726);
        const QRect screen(QPoint(0, 0), form()->screen()->availableGeometry().size() * 2);
        return design.translated(qMin(0, screen.right() - design.right()), 0);
    }
    EditorWindow *form() const { return &m_rig.editor(); }

private slots:
    void initTestCase()
    {
        TEMPOLY_NEED(
            !qEnvironmentVariableIsEmpty("DISPLAY"), "needs a display: run under xvfb-run");
        TEMPOLY_NEED(haveTools({ "openbox", "xdotool", "xprop", "xwininfo" }),
            "needs openbox, xdotool and x11-utils");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_windowManager.start(m_x11));

        cleanTaskFolder();
        writeBytes(testTaskFolder().path() + "a.lst", "1\r\na\r\n");
        writeBytes(testTaskFolder().path() + "b.lst", "2\r\nb\r\n");
        m_rig.create();
        control<QLabel>(*form(), "StatusPanel")
            ->setText(QStringLiteral("执行完毕后自动退出本程序"));
        form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form()));
        // The window takes its designed place once the window manager has framed it; whether
        // the place is right is for the test below.
        [[maybe_unused]] const bool placed = QTest::qWaitFor(
            [&] { return near(frame(quint32(form()->winId())), expectedFrame()); }, 10'000);
    }

    void editorWindow()
    {
        QCOMPARE(form()->devicePixelRatio(), 2.0);
        // Twice the designed size and place in device pixels, frame included, while Qt still
        // sees the design; but wholly on the screen, which is too narrow for the design's place.
        const quint32 window = quint32(form()->winId());
        const QRect frame = this->frame(window);
        const QList<QByteArray> display
            = m_x11.tool(QStringLiteral("xdotool"), { QStringLiteral("getdisplaygeometry") })
                  .split(' ');
        QCOMPARE(display.size(), 2);
        const QRect screen(0, 0, display[0].toInt(), display[1].toInt());
        QVERIFY2(screen.contains(frame), "the editor reaches past the screen's edge");
        QVERIFY2(near(frame, expectedFrame()),
            qPrintable(QStringLiteral("frame at %1,%2, %3 x %4")
                           .arg(frame.x())
                           .arg(frame.y())
                           .arg(frame.width())
                           .arg(frame.height())));
        QCOMPARE(m_x11.geometry(window).size(), form()->size() * 2);
        QVERIFY(
            near(form()->frameGeometry(), QRect(expectedFrame().topLeft() / 2, QSize(519, 363))));
        QCOMPARE(control<QStatusBar>(*form(), "StatusBar1")->height(), 19);
        QCOMPARE(control<QWidget>(*form(), "Panel1")->width(), 204);
        QCOMPARE(control<QWidget>(*form(), "Panel2")->width(), 17);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry"); // in its parent, as designed; null: not fixed

        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(11, 8, 185, 169);
        QTest::newRow("Label4") << "Label4" << QRect(8, 16, 171, 97);
        QTest::newRow("Label3") << "Label3" << QRect();
        QTest::newRow("Label2") << "Label2" << QRect();
        QTest::newRow("Label1") << "Label1" << QRect();
        QTest::newRow("CheckBox3") << "CheckBox3" << QRect(12, 183, 173, 17);
        QTest::newRow("Edit1") << "Edit1" << QRect(66, 180, 30, 20);
        QTest::newRow("UpDown1") << "UpDown1" << QRect(96, 180, 17, 20);
        QTest::newRow("CheckBox2") << "CheckBox2" << QRect(11, 202, 177, 17);
        QTest::newRow("CheckBox4") << "CheckBox4" << QRect(11, 220, 185, 17);
        QTest::newRow("CheckBox1") << "CheckBox1" << QRect(11, 238, 185, 17);
        QTest::newRow("Button1") << "Button1" << QRect(10, 261, 89, 25);
        QTest::newRow("Button2") << "Button2" << QRect(106, 261, 89, 25);
        QTest::newRow("TabControl1") << "TabControl1" << QRect();
        QTest::newRow("Memo1") << "Memo1" << QRect();
        QTest::newRow("StatusBar1") << "StatusBar1" << QRect();
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        auto *widget = form()->findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        if (!geometry.isNull())
            QCOMPARE(widget->geometry(), geometry);

        // The control as the screen shows it, and as drawn at the designed size: what it draws
        // covers twice the designed size in device pixels, give or take the rounding of text.
        const QImage screen = widget->grab().toImage();
        QCOMPARE(screen.size(), widget->size() * 2);
        QImage designed(widget->size(), QImage::Format_ARGB32_Premultiplied);
        designed.setDevicePixelRatio(1);
        designed.fill(Qt::transparent);
        widget->render(&designed);
        const QRect shown = ink(screen), wanted = ink(designed);
        const auto twice
            = [](int got, int designedEdge) { return qAbs(got - 2 * designedEdge) <= 3; };
        QVERIFY2(twice(shown.left(), wanted.left()) && twice(shown.top(), wanted.top())
                && twice(shown.right() + 1, wanted.right() + 1)
                && twice(shown.bottom() + 1, wanted.bottom() + 1),
            qPrintable(QStringLiteral("drawn over %1,%2 %3 x %4 of %5 x %6")
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(screen.width())
                           .arg(screen.height())));

        // Its text still fits its box: where the control leaves room at its right or bottom
        // edge at the designed size (the text of a check box, a label), it still does, so that
        // nothing is cut off.
        if (wanted.right() < designed.width() - 1)
            QVERIFY2(shown.right() < screen.width() - 1, "the drawing reaches the right edge");
        if (wanted.bottom() < designed.height() - 1)
            QVERIFY2(shown.bottom() < screen.height() - 1, "the drawing reaches the bottom edge");
        // And by the font's own measure, against the designed boxes.
        if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect contents
                = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            QVERIFY(contents.left() + box->fontMetrics().horizontalAdvance(box->text())
                <= box->width());
            QVERIFY(box->fontMetrics().height() <= contents.height());
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // A link's text as shown, less its markup.
            QTextDocument document;
            document.setHtml(label->text());
            const QString text
                = label->textFormat() == Qt::RichText ? document.toPlainText() : label->text();
            const QRect needed = label->fontMetrics().boundingRect(
                label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, text);
            QVERIFY(label->contentsRect().contains(needed));
            // In the About box.
            QVERIFY(control<QWidget>(*form(), "GroupBox1")->rect().contains(label->geometry()));
        }
        if (auto *button = qobject_cast<QPushButton *>(widget))
            QVERIFY(button->sizeHint().width() <= button->width());
        if (widget == control<QStatusBar>(*form(), "StatusBar1"))
            QVERIFY(control<QLabel>(*form(), "StatusPanel")->fontMetrics().height()
                <= control<QStatusBar>(*form(), "StatusBar1")->height());
        if (widget == control<TabControl>(*form(), "TabControl1")) {
            auto *tabs = control<TabControl>(*form(), "TabControl1");
            for (int i = 0; i < tabs->count(); ++i)
                QVERIFY(tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))
                    <= tabs->tabRect(i).width());
        }
    }

    void interruptWindowKeepsItsCorner()
    {
        // The built program on a task file, at twice the size: its caption bar is in the
        // top-left corner, the window twice as wide.
        const QString task = m_dir.filePath(QStringLiteral("long.lst"));
        writeBytes(task, "60\r\n/bin/true\r\n");
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("TEMPOLY_EXE"), { task });
        QVERIFY(program.waitForStarted());
        const auto end = qScopeGuard([&] {
            program.kill();
            program.waitForFinished();
        });
        const qint64 pid = program.processId();
        quint32 window = 0;
        const auto framed = [&] {
            const QList<quint32> found = m_x11.windows(pid, QStringLiteral("正在运行任务"));
            window = found.size() == 1 ? found.first() : 0;
            return window != 0 && !frame(window).isNull();
        };
        QTRY_VERIFY_WITH_TIMEOUT(framed() || program.state() == QProcess::NotRunning, 20'000);
        QVERIFY2(window != 0, "no framed interrupt window");
        const QRect frame = this->frame(window);
        QCOMPARE(frame.topLeft(), QPoint(0, 0));
        QCOMPARE(m_x11.geometry(window).size(), QSize(444, 2));
        QVERIFY(m_x11.atoms(window, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
    }
};

int main(int argc, char *argv[])
{
    // Everything here runs at twice the design's size, on the X display where there is one.
    qputenv("QT_SCALE_FACTOR", "2");
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion")); // as the program does
    TestHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
