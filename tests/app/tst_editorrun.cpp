// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/formrig.h"

#include "runner/taskrun.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Times = QList<qint64>;
using Targets = QList<QByteArray>;

// A run seen from the editor: its next item started at once, and the countdown in the status
// bar. Offscreen, in virtual time.
class TestEditorRun : public QObject
{
    Q_OBJECT

    QString m_folder;

    // Each task is a file named after it with the .lst suffix, in the folder that init makes empty
    // for every test.
    void task(const QString &name, const QByteArray &bytes)
    {
        writeBytes(m_folder + name + QStringLiteral(".lst"), bytes);
    }
    // The whole Tempoly.ini is written at once, so each test gives all the settings it relies on;
    // init writes none here.
    void settings(const QByteArray &bytes)
    {
        writeBytes(m_folder + QStringLiteral("Tempoly.ini"), bytes);
    }
    // Keys in these tests go to the window itself, not to one of its controls, so only activation
    // is awaited and no focus is set.
    static bool showActive(FormRig &rig)
    {
        rig.form->show();
        rig.form->activateWindow();
        return QTest::qWaitForWindowActive(rig.form.get());
    }
    static QString countdown(const FormRig &rig)
    {
        return control<QLabel>(*rig.form, "CountdownLabel")->text();
    }
    // The timer that refreshes the countdown is found by its object name; the tests read whether
    // it runs and its interval.
    static QTimer *tick(const FormRig &rig)
    {
        return rig.form->findChild<QTimer *>(QStringLiteral("countdownTick"));
    }
    // Time goes on, and the countdown's tick comes.
    static void advance(FormRig &rig, qint64 ms)
    {
        // Moving the rig's clock does not fire the real QTimer, so the label is refreshed by
        // calling showCountdown directly.
        rig.clock.advance(ms);
        rig.editor().showCountdown();
    }

private slots:
    void init() { m_folder = cleanTaskFolder(); }

    // Ctrl+N launches the waiting item at once, and the later items count from that moment. For
    // example, Ctrl+N at 3000 launches "two" then, so "three" is due 4000 later at 7000, and the
    // label shows 4. With two presses, at 500 and 1700, "three" falls at 1700 + 4000 = 5700.
    void nextItemNow_data()
    {
        // Items of 2, 3 and 4 s, due at 2, 5 and 9 s when left alone.
        QTest::addColumn<Times>("commands"); // moments of Ctrl+N
        QTest::addColumn<Times>("launches");
        QTest::addColumn<Times>("countdown"); // seconds shown just after each command
        QTest::newRow("none") << Times {} << Times { 2000, 5000, 9000 } << Times {};
        QTest::newRow("while the first waits")
            << Times { 500 } << Times { 500, 3500, 7500 } << Times { 3 };
        QTest::newRow("while the second waits")
            << Times { 3000 } << Times { 2000, 3000, 7000 } << Times { 4 };
        QTest::newRow("twice") << Times { 500, 1700 } << Times { 500, 1700, 5700 }
                               << Times { 3, 4 };
    }

    void nextItemNow()
    {
        QFETCH(Times, commands);
        QFETCH(Times, launches);
        QFETCH(Times, countdown);
        task(QStringLiteral("a"), "2\r\none\r\n3\r\ntwo\r\n4\r\nthree\r\n");
        settings("[Set]\r\nMin=0\r\nClose=0\r\n");
        FormRig rig;
        rig.create();
        QVERIFY(showActive(rig));
        // The run starts at clock time 0, which is why the untouched launches fall at 2000, 5000
        // and 9000.
        control<QPushButton>(*rig.form, "Button1")->click();
        for (qsizetype i = 0; i < commands.size(); ++i) {
            // The command times are absolute and rising, so the clock is moved by the difference
            // to the next one.
            rig.clock.advance(commands[i] - rig.clock.now());
            const qsizetype before = rig.launcher.times.size();
            QTest::keyClick(rig.form.get(), Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(rig.launcher.times.size(), before + 1);
            // The launch is stamped with the moment of the key, not with the item's planned time.
            QCOMPARE(rig.launcher.times.constLast(), commands[i]);
            // Only the middle part of the label is matched; on failure the whole label is printed.
            QVERIFY2(::TestEditorRun::countdown(rig).contains(
                         QStringLiteral(" · %1 秒后 · ").arg(countdown[i])),
                qPrintable(::TestEditorRun::countdown(rig)));
        }
        // 20 s is past the latest launch of every row, so all three targets have gone out by then.
        rig.clock.advance(20'000);
        QCOMPARE(rig.launcher.targets, (Targets { "one", "two", "three" }));
        QCOMPARE(rig.launcher.times, launches);
    }

    // Last=a picks task a from the two files. While idle, the action is off and Ctrl+N launches
    // nothing for 10 s.
    void nextItemOnlyDuringARun()
    {
        task(QStringLiteral("a"), "1\r\none\r\n1\r\ntwo\r\n");
        task(QStringLiteral("b"), "soon\r\nx\r\n");
        settings("[Set]\r\nMin=0\r\nClose=0\r\nLast=a\r\n");
        FormRig rig;
        rig.create();
        QVERIFY(showActive(rig));
        auto *next = control<QAction>(*rig.form, "NextItemAction");
        QVERIFY(!next->isEnabled());
        QTest::keyClick(rig.form.get(), Qt::Key_N, Qt::ControlModifier);
        rig.clock.advance(10'000);
        QVERIFY(rig.launcher.targets.isEmpty());

        control<QPushButton>(*rig.form, "Button1")->click();
        QVERIFY(next->isEnabled());
        control<QPushButton>(*rig.form, "Button1")->click(); // stops
        QVERIFY(!next->isEnabled());

        // Run to the end: the action goes off with the last launch.
        control<QPushButton>(*rig.form, "Button1")->click();
        // Each item waits 1 s: at 1000 "one" is out and "two" still waits, so the action stays on
        // until the last launch at 2000.
        rig.clock.advance(1000);
        QVERIFY(next->isEnabled());
        rig.clock.advance(1000);
        QCOMPARE(rig.launcher.targets, (Targets { "one", "two" }));
        QVERIFY(!next->isEnabled());
    }

    // The only task is b, and starting it gives exactly one error. The caption is checked as it
    // reads afterwards, while the next-item action stays off and no countdown shows.
    void nextItemNotAfterAFailedStart()
    {
        task(QStringLiteral("b"), "soon\r\nx\r\n");
        settings("[Set]\r\nMin=0\r\n");
        FormRig rig;
        rig.create();
        control<QPushButton>(*rig.form, "Button1")->click();
        QCOMPARE(rig.dialogs.errors().size(), 1);
        QCOMPARE(control<QPushButton>(*rig.form, "Button1")->text(), QStringLiteral("停止!"));
        QVERIFY(!control<QAction>(*rig.form, "NextItemAction")->isEnabled());
        QCOMPARE(countdown(rig), QString());
    }

    // Seconds are rounded up: 1 ms after the start, 1999 ms remain and 2 is shown; at 1999 ms, 1
    // ms remains and 1 is shown. At 7500 the last item, due at 2000 + 5000 + 1000 = 8000, has 500
    // ms left and shows 1. The target text is shown as written, with no markup or mnemonic
    // applied.
    void countdownDuringARun_data()
    {
        QTest::addColumn<qint64>("after"); // ms since the run's start
        QTest::addColumn<QString>("shown");
        QTest::newRow("at the start") << 0LL << QStringLiteral("1/3 · 2 秒后 · /usr/bin/xclock");
        QTest::newRow("a part of a second is a second")
            << 1LL << QStringLiteral("1/3 · 2 秒后 · /usr/bin/xclock");
        QTest::newRow("one second gone")
            << 1000LL << QStringLiteral("1/3 · 1 秒后 · /usr/bin/xclock");
        QTest::newRow("last millisecond")
            << 1999LL << QStringLiteral("1/3 · 1 秒后 · /usr/bin/xclock");
        QTest::newRow("first launched: the second, decoded")
            << 2000LL << QStringLiteral("2/3 · 5 秒后 · 记事本");
        QTest::newRow("last item") << 7500LL << QStringLiteral("3/3 · 1 秒后 · a&b <b>c</b>");
        QTest::newRow("after the last") << 8000LL << QString();
    }

    void countdownDuringARun()
    {
        QFETCH(qint64, after);
        QFETCH(QString, shown);
        // The second target in the code page of older task files.
        task(QStringLiteral("a"),
            "2\r\n/usr/bin/xclock\r\n5\r\n\xbc\xc7\xca\xc2\xb1\xbe\r\n1\r\na&b <b>c</b>\r\n");
        settings("[Set]\r\nMin=0\r\nClose=0\r\n");
        FormRig rig;
        rig.create();
        // Shown but not activated: no key is sent in this test.
        rig.form->show();
        QCOMPARE(countdown(rig), QString());
        control<QPushButton>(*rig.form, "Button1")->click();
        advance(rig, after);
        QCOMPARE(countdown(rig), shown);
        // The label's accessible name is its text, so assistive tools read the same countdown.
        QAccessibleInterface *iface
            = QAccessible::queryAccessibleInterface(control<QLabel>(*rig.form, "CountdownLabel"));
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), shown);
        // The tick runs exactly while a countdown is shown.
        QCOMPARE(tick(rig)->isActive(), !shown.isEmpty());
    }

    // The countdown's own tick wakes it when the shown second is over.
    void countdownTicksAtTheEndOfEachSecond()
    {
        task(QStringLiteral("a"), "3\r\none\r\n");
        settings("[Set]\r\nMin=0\r\nClose=0\r\n");
        FormRig rig;
        rig.create();
        control<QPushButton>(*rig.form, "Button1")->click();
        QVERIFY(tick(rig)->isActive());
        // With 3 s to wait, the first tick comes after a whole second.
        QCOMPARE(tick(rig)->interval(), 1000);
        advance(rig, 300);
        // 300 ms in, 2700 ms remain and 3 is shown; the next change of the shown second is 700 ms
        // away, so the tick is set to that.
        QCOMPARE(tick(rig)->interval(), 700);
        QCOMPARE(countdown(rig), QStringLiteral("1/1 · 3 秒后 · one"));
        // The tick itself, without a signal of the run: it shows the time that went on.
        rig.clock.advance(700);
        // The spy is made before waiting; the real 700 ms timer then fires and reads the clock,
        // now at 1000 with 2000 ms left.
        QSignalSpy ticked(tick(rig), &QTimer::timeout);
        QVERIFY(ticked.wait(5000));
        QCOMPARE(countdown(rig), QStringLiteral("1/1 · 2 秒后 · one"));
        control<QPushButton>(*rig.form, "Button1")->click(); // stops
        QCOMPARE(countdown(rig), QString());
        QVERIFY(!tick(rig)->isActive());
    }

    // Time=5 and OnTime=1 count down from start-up, and Last picks the task 工作 over a. At 1500,
    // 3500 ms remain and 4 is shown; at 5000 the run begins and its only item waits 2 s.
    void countdownOfTheAutomaticStart_data()
    {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("shown");
        QTest::newRow("at start-up") << 0LL << QStringLiteral("5 秒后自动运行 工作");
        QTest::newRow("1.5 s later") << 1500LL << QStringLiteral("4 秒后自动运行 工作");
        QTest::newRow("last millisecond") << 4999LL << QStringLiteral("1 秒后自动运行 工作");
        QTest::newRow("started: the run's countdown")
            << 5000LL << QStringLiteral("1/1 · 2 秒后 · x");
    }

    void countdownOfTheAutomaticStart()
    {
        QFETCH(qint64, after);
        QFETCH(QString, shown);
        task(QStringLiteral("a"), "1\r\nnot this\r\n");
        task(QStringLiteral("工作"), "2\r\nx\r\n");
        settings("[Set]\r\nOnTime=1\r\nTime=5\r\nMin=0\r\nClose=0\r\nLast=工作\r\n");
        FormRig rig;
        rig.create();
        // The automatic start's countdown begins when the window is created, so times count from
        // there.
        advance(rig, after);
        QCOMPARE(countdown(rig), shown);
        QAccessibleInterface *iface
            = QAccessible::queryAccessibleInterface(control<QLabel>(*rig.form, "CountdownLabel"));
        QCOMPARE(iface->text(QAccessible::Name), shown);
        QVERIFY(tick(rig)->isActive());
    }

    void countdownEndsWithTheAutomaticStart()
    {
        task(QStringLiteral("a"), "1\r\nx\r\n");
        settings("[Set]\r\nOnTime=1\r\nTime=5\r\n");
        FormRig rig;
        rig.create();
        QVERIFY(!countdown(rig).isEmpty());
        // Unchecking the automatic start ends its countdown at once, and the tick with it.
        control<QCheckBox>(*rig.form, "CheckBox3")->click(); // cancels the automatic start
        QCOMPARE(countdown(rig), QString());
        QVERIFY(!tick(rig)->isActive());
    }

    void idleShowsNoCountdown()
    {
        task(QStringLiteral("a"), "1\r\nx\r\n");
        // With no automatic start and no run, nothing counts down.
        settings("[Set]\r\nOnTime=0\r\n");
        FormRig rig;
        rig.create();
        QCOMPARE(countdown(rig), QString());
        QVERIFY(!tick(rig)->isActive());
        QAccessibleInterface *iface
            = QAccessible::queryAccessibleInterface(control<QLabel>(*rig.form, "CountdownLabel"));
        QCOMPARE(iface->text(QAccessible::Name), QString());
    }

    // The hints go on beside the countdown, and a long target does not widen the window.
    void hintsBesideTheCountdown()
    {
        // A target of 405 characters, far wider than the window.
        const QByteArray longTarget = "/opt/" + QByteArray(400, 'x');
        task(QStringLiteral("a"), "5\r\n" + longTarget + "\r\n");
        settings("[Set]\r\nMin=0\r\nClose=0\r\n");
        FormRig rig;
        rig.create();
        QVERIFY(showActive(rig));
        const QRect frame = rig.form->frameGeometry();
        control<QPushButton>(*rig.form, "Button1")->click();
        // The label holds the whole target; only its display is bounded, so the frame is unchanged
        // below.
        QVERIFY(countdown(rig).endsWith(QString::fromLatin1(longTarget)));
        QTest::mouseMove(control<QWidget>(*rig.form, "CheckBox1"),
            control<QWidget>(*rig.form, "CheckBox1")->rect().center());
        // Hover events arrive asynchronously, so the hint is awaited rather than read at once.
        QTRY_COMPARE(control<QLabel>(*rig.form, "StatusPanel")->text(),
            QStringLiteral("执行完毕后自动退出本程序"));
        QVERIFY(countdown(rig).startsWith(QStringLiteral("1/1 · 5 秒后 · ")));
        QVERIFY(control<QLabel>(*rig.form, "StatusPanel")->isVisible());
        QVERIFY(control<QLabel>(*rig.form, "CountdownLabel")->isVisible());
        // The hint and the countdown sit side by side without overlap, the hint on the left.
        QVERIFY(control<QLabel>(*rig.form, "StatusPanel")->geometry().right()
            < control<QLabel>(*rig.form, "CountdownLabel")->geometry().left());
        // Pending layout events are handled first, so a resize caused by the long label would be
        // seen.
        QCoreApplication::processEvents();
        QCOMPARE(rig.form->frameGeometry(), frame);
    }
};

QTEST_MAIN(TestEditorRun)
#include "tst_editorrun.moc"
