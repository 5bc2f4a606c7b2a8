// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop.h"
#include "support/launchlog.h"
#include "support/need.h"

#include <QImage>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <optional>

// The built program in a KDE Plasma session on X11: KWin as the window manager and the desktop
// that Qt's platform theme takes for KDE. Both of its windows carry the program's own icon,
// which KWin shows in the title bar and the task switcher, and name the menu entry they belong
// to. Needs a display (xvfb-run), kwin_x11 and the X11 tools.
class TestKWin : public QObject
{
    Q_OBJECT

    KWin m_windowManager;
    X11Display m_x11 { QProcessEnvironment::systemEnvironment() };
    DesktopRig m_rig { m_x11, plasmaSession() };
    LaunchLog m_log { m_rig.folder() };

    // What Qt's platform theme and the program take for a KDE Plasma session.
    static QProcessEnvironment plasmaSession()
    {
        QProcessEnvironment session;
        session.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        session.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        return session;
    }

    // The images of a window's _NET_WM_ICON, as the window manager reads them: each is its
    // width, its height and then its pixels, ARGB, row by row.
    QList<QImage> icons(quint32 window) const
    {
        // "_NET_WM_ICON = 16, 16, 4278190080, ...": xprop shows the numbers only with a format
        // given, and only as many as -len allows.
        const QByteArray line = m_x11.tool(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"),
                QStringLiteral("-len"), QStringLiteral("100000000"), QStringLiteral("-f"),
                QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"), QStringLiteral(" = $0+"),
                QStringLiteral("_NET_WM_ICON") });
        const qsizetype equals = line.indexOf(" = ");
        QList<QImage> images;
        if (equals < 0)
            return images;
        QList<quint32> numbers;
        for (const QByteArray &number : line.mid(equals + 3).split(','))
            numbers.append(number.trimmed().toUInt());
        for (qsizetype at = 0; at + 2 <= numbers.size();) {
            const int width = int(numbers.at(at));
            const int height = int(numbers.at(at + 1));
            at += 2;
            if (width <= 0 || height <= 0 || at + qsizetype(width) * height > numbers.size())
                return images << QImage(); // not a well-formed property
            QImage image(width, height, QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    image.setPixel(x, y, numbers.at(at++));
            }
            images.append(image);
        }
        return images;
    }

    // Whether two images show the same, seen premultiplied: Qt hands an icon over by way of a
    // premultiplied pixmap, so a pixel's colour comes back to within rounding, and a pixel's that
    // is fully transparent not at all.
    static bool looksTheSame(const QImage &one, const QImage &other)
    {
        const QImage a = one.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage b = other.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (a.size() != b.size())
            return false;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (std::abs(qAlpha(p) - qAlpha(q)) > 1 || std::abs(qRed(p) - qRed(q)) > 1
                    || std::abs(qGreen(p) - qGreen(q)) > 1 || std::abs(qBlue(p) - qBlue(q)) > 1)
                    return false;
            }
        }
        return true;
    }

    // WM_CLASS: the instance's name and the class's, as in "tempoly", "Tempoly".
    QByteArrayList windowClass(quint32 window) const
    {
        const QByteArray line = m_x11.tool(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"),
                QStringLiteral("WM_CLASS") });
        const qsizetype equals = line.indexOf(" = ");
        QByteArrayList names;
        if (equals >= 0) {
            for (const QByteArray &name : line.mid(equals + 3).split(','))
                names.append(name.trimmed().replace('"', QByteArray()));
        }
        return names;
    }

    // The desktop entry that the window names itself, without ".desktop"; empty when it names
    // none.
    QByteArray desktopFile(quint32 window) const
    {
        const QByteArray line = m_x11.tool(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"),
                QStringLiteral("_KDE_NET_WM_DESKTOP_FILE") });
        const qsizetype equals = line.indexOf(" = ");
        return equals < 0 ? QByteArray()
                          : line.mid(equals + 3).trimmed().replace('"', QByteArray());
    }

private slots:
    void initTestCase()
    {
        TEMPOLY_NEED(
            !qEnvironmentVariableIsEmpty("DISPLAY"), "needs a display: run under xvfb-run");
        TEMPOLY_NEED(
            haveTools({ "kwin_x11", "xdotool", "xprop" }), "needs kwin-x11, xdotool and x11-utils");
        m_rig.prepare();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_windowManager.start(m_x11));
    }

    void cleanup() { m_rig.endAll(); }

    void windowsCarryTheProgramsIcon_data()
    {
        QTest::addColumn<bool>("taskFile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("sizes");
        // The editor's taskbar button and the window switcher show it at any size; the run
        // window, a tool window that neither shows, has the sizes of its caption.
        QTest::newRow("editor") << false << QStringLiteral("^Tempoly v1\\.22$")
                                << QList<int>({ 16, 32, 48, 64, 128, 256 });
        QTest::newRow("interrupt window of a task file")
            << true << QStringLiteral("正在运行任务") << QList<int>({ 16, 32, 48 });
    }

    void windowsCarryTheProgramsIcon()
    {
        QFETCH(bool, taskFile);
        QFETCH(QString, name);
        QFETCH(QList<int>, sizes);
        // A run that lasts as long as the test looks at its window.
        QStringList arguments;
        if (taskFile)
            arguments.append(m_rig.task(QStringLiteral("long.lst"),
                "600\r\n" + m_log.stub(QStringLiteral("late")).toUtf8() + "\r\n"));
        QProcess &process = m_rig.start(arguments);
        quint32 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = m_rig.managedWindow(process, name)) != 0, 20'000);

        // The images drawn for each size, each as drawn: no window manager's stand-in.
        // The run window's icon comes while its first item waits.
        QList<QImage> images;
        QTRY_VERIFY_WITH_TIMEOUT(!(images = icons(window)).isEmpty(), 10'000);
        QList<int> shown;
        for (const QImage &image : images) {
            QVERIFY(!image.isNull());
            QCOMPARE(image.width(), image.height());
            shown.append(image.width());
            const QString drawn = qEnvironmentVariable("TEMPOLY_SOURCE_DIR")
                + QStringLiteral("/data/icons/tempoly-%1.png").arg(image.width());
            const QImage expected(drawn);
            QVERIFY2(!expected.isNull(), qPrintable(drawn));
            QVERIFY2(looksTheSame(image, expected), qPrintable(drawn));
        }
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, sizes);

        // The window is matched to the menu entry tempoly.desktop: by WM_CLASS, whose instance's
        // name is the entry's id and whose class is the application's name, and by the entry's
        // id where the window names it (Qt 6.4 names none on X11).
        const QByteArray entry = desktopFile(window);
        if (!entry.isEmpty())
            QCOMPARE(entry, QByteArray("tempoly"));
        QCOMPARE(windowClass(window), QByteArrayList({ "tempoly", "Tempoly" }));
        QCOMPARE(m_log.names(), QStringList());
    }

    void interruptWindowIsAsLowAsKWinAllows()
    {
        QProcess &process = m_rig.start({ m_rig.task(QStringLiteral("long.lst"),
            "600\r\n" + m_log.stub(QStringLiteral("late")).toUtf8() + "\r\n") });
        quint32 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (window = m_rig.managedWindow(process, QStringLiteral("正在运行任务"))) != 0, 20'000);
        std::optional<QMargins> borders;
        QTRY_VERIFY((borders = m_x11.frameExtents(window)).has_value());

        // The program asks for 222 x 1. KWin makes a decorated window's client at least as wide
        // and as high as the frame's borders together (Breeze: no side borders, the title bar
        // above, 41 pixels high in this session): the caption bar over a black band of its own
        // height is the least it shows, and this the least the program can have of it.
        const QSize least(std::max(222, borders->left() + borders->right()),
            std::max(1, borders->top() + borders->bottom()));
        QTRY_COMPARE(m_x11.geometry(window).size(), least);
        // The frame, caption bar included, in the top-left corner, above other windows.
        QCOMPARE(m_x11.geometry(window).topLeft(), QPoint(borders->left(), borders->top()));
        QVERIFY(m_x11.atoms(window, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
        QCOMPARE(m_log.names(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestKWin)
#include "tst_kwin.moc"
