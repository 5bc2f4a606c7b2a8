// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/runcountdown.h"
#include "runner/taskrun.h"
#include "support/faketimer.h"
#include "support/files.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The countdown on its own, as a second view of a run (a tray icon) would take it: connected to
// it alone, in virtual time.
class TestRunCountdown : public QObject
{
    Q_OBJECT

    QByteArray task(const QByteArray &bytes)
    {
        const QByteArray path = scratchFolder() + "a.lst";
        writeBytes(path, bytes, 0600);
        return path;
    }

private slots:
    // The run's own signals bring it up to date, a second view needs nothing else: the text at
    // each moment, and an empty one after the run.
    void followsTheRun_data()
    {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("shown");
        QTest::newRow("at the start") << 0LL << QStringLiteral("1/2 · 2 秒后 · one");
        QTest::newRow("the first launched") << 2000LL << QStringLiteral("2/2 · 3 秒后 · 第二");
        QTest::newRow("the run over") << 5000LL << QString();
    }

    void followsTheRun()
    {
        QFETCH(qint64, after);
        QFETCH(QString, shown);
        VirtualClock clock;
        FakeTimer timer(clock);
        RecordingLauncher launcher(&clock);
        TaskRun run(timer, launcher);
        RunCountdown countdown(run, timer);
        QStringList seen;
        connect(&countdown, &RunCountdown::textChanged, this,
            [&seen](const QString &text) { seen.append(text); });
        run.start(task("2\r\none\r\n3\r\n第二\r\n"));
        clock.advance(after);
        QCOMPARE(countdown.text(), shown);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.constLast(), shown);
        auto *tick = countdown.findChild<QTimer *>(QStringLiteral("countdownTick"));
        QCOMPARE(tick->isActive(), !shown.isEmpty());
    }

    // Between the run's signals, its tick wakes it as each shown second ends.
    void ticksAtTheEndOfEachSecond()
    {
        VirtualClock clock;
        FakeTimer timer(clock);
        RecordingLauncher launcher(&clock);
        TaskRun run(timer, launcher);
        RunCountdown countdown(run, timer);
        run.start(task("3\r\none\r\n"));
        auto *tick = countdown.findChild<QTimer *>(QStringLiteral("countdownTick"));
        QCOMPARE(tick->interval(), 1000);
        clock.advance(1300);
        QSignalSpy changed(&countdown, &RunCountdown::textChanged);
        countdown.update();
        QCOMPARE(countdown.text(), QStringLiteral("1/1 · 2 秒后 · one"));
        QCOMPARE(tick->interval(), 700);
        clock.advance(700);
        QVERIFY(changed.wait(5000));
        QCOMPARE(countdown.text(), QStringLiteral("1/1 · 1 秒后 · one"));
    }

    // An automatic start counts down while no run is on, with the task it will start.
    void countsDownAnAutomaticStart()
    {
        VirtualClock clock;
        FakeTimer runTimer(clock), startTimer(clock);
        RecordingLauncher launcher(&clock);
        TaskRun run(runTimer, launcher);
        RunCountdown countdown(run, runTimer);
        std::optional<QString> name = QStringLiteral("工作");
        startTimer.setInterval(5000);
        startTimer.setEnabled(true);
        countdown.setAutomaticStart(&startTimer, [&name] { return name; });
        QCOMPARE(countdown.text(), QStringLiteral("5 秒后自动运行 工作"));
        clock.advance(1500);
        countdown.update();
        QCOMPARE(countdown.text(), QStringLiteral("4 秒后自动运行 工作"));
        // No task to start: nothing to count.
        name.reset();
        countdown.update();
        QCOMPARE(countdown.text(), QString());
        name = QStringLiteral("工作");
        startTimer.setEnabled(false);
        countdown.update();
        QCOMPARE(countdown.text(), QString());
    }
};

QTEST_GUILESS_MAIN(TestRunCountdown)
#include "tst_runcountdown.moc"
