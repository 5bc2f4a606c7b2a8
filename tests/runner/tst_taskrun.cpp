// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/error.h"
#include "runner/schedule.h"
#include "runner/taskrun.h"
#include "support/faketimer.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Times = QList<qint64>;
using Targets = QList<QByteArray>;

namespace {

// The info messages of the run's category, with the virtual moment they came at.
QStringList runLines;
// Set from the return value of qInstallMessageHandler before each capturing test, so
// captureRunLines can forward messages it does not keep.
QtMessageHandler previousHandler = nullptr;

void captureRunLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category can be null for messages logged outside any category, so it is checked before
    // the string compare.
    if (context.category && qstrcmp(context.category, "tempoly.run") == 0) {
        if (type == QtInfoMsg)
            runLines.append(message);
        // Non-info messages of the run category are dropped instead of forwarded, so only the
        // collected lines reach the test.
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

class TestTaskRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every call writes the same task.lst and truncates it, so a test sees only the bytes it last
    // passed in; a failed write aborts the whole test run.
    QString taskFile(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("task.lst"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }

    // Members are built in declaration order: the clock exists before the timer and the launcher
    // that use it, and both exist before the run.
    struct Rig
    {
        VirtualClock clock;
        FakeTimer timer { clock };
        RecordingLauncher launcher { &clock };
        TaskRun run { timer, launcher };
        int completions = 0;
        // Stays -1 until finished fires, so a run that never finishes is told apart from one that
        // finished at 0.
        qint64 completedAt = -1;

        Rig()
        {
            // The lambda keeps this, so a Rig has to stay where it was built.
            QObject::connect(&run, &TaskRun::finished, [this] {
                ++completions;
                completedAt = clock.now();
            });
        }
        void start(const QString &path) { run.start(QFile::encodeName(path)); }
    };

private slots:
    void schedule_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Virtual milliseconds each launch takes on the clock; launch times are recorded when a
        // launch starts.
        QTest::addColumn<qint64>("launchCost");
        QTest::addColumn<Targets>("targets");
        QTest::addColumn<Times>("times");
        QTest::addColumn<qint64>("completedAt");

        QTest::newRow("delays 3, 0, 2")
            << QByteArray("3\r\na\r\n0\r\nb\r\n2\r\nc\r\n") << 0LL << Targets { "a", "b", "c" }
            << Times { 3000, 4000, 6000 } << 6000LL;
        QTest::newRow("single item of delay 0 waits 10 ms")
            << QByteArray("0\r\nx\r\n") << 0LL << Targets { "x" } << Times { 10 } << 10LL;
        // With a 300 ms launch cost, ticks stay at 2000, 4000 and 6000; the run finishes when the
        // last launch ends, at 6300.
        QTest::newRow("equal delays repeat from the previous tick, not the launch's end")
            << QByteArray("2\r\na\r\n2\r\nb\r\n2\r\nc\r\n") << 300LL << Targets { "a", "b", "c" }
            << Times { 2000, 4000, 6000 } << 6300LL;
        // a starts at 2000 and ends at 4500, so b starts at 4500, ends at 7000, c starts then and
        // the run finishes at 9500.
        QTest::newRow("launches slower than the period: each tick comes as the launch before ends")
            << QByteArray("2\r\na\r\n2\r\nb\r\n2\r\nc\r\n") << 2500LL << Targets { "a", "b", "c" }
            << Times { 2000, 4500, 7000 } << 9500LL;
        // b waits its new 3 s from the end of a's launch: 2000 + 300 + 3000 = 5300; finished at
        // 5300 + 300.
        QTest::newRow("a changed delay counts from the end of the launch")
            << QByteArray("2\r\na\r\n3\r\nb\r\n") << 300LL << Targets { "a", "b" }
            << Times { 2000, 5300 } << 5600LL;
        QTest::newRow("a later delay of 0 waits 1 s from the end of the launch")
            << QByteArray("1\r\na\r\n0\r\nb\r\n") << 300LL << Targets { "a", "b" }
            << Times { 1000, 2300 } << 2600LL;
        // b reuses the 1 s period from a's tick (2000); the 0 then waits 1 s from b's end: 2000 +
        // 300 + 1000 = 3300.
        QTest::newRow("a zero delay after a 1 s delay still restarts the wait")
            << QByteArray("1\r\na\r\n1\r\nb\r\n0\r\nc\r\n") << 300LL << Targets { "a", "b", "c" }
            << Times { 1000, 2000, 3300 } << 3600LL;
        // The empty line after "a" is read as one more item whose delay waits like a later 0.
        QTest::newRow("empty last item completes 1 s after the last launch")
            << QByteArray("1\r\na\r\n\r\n") << 0LL << Targets { "a" } << Times { 1000 } << 2000LL;
        // The empty target's 1 s still counts: b starts at 1000 + 2000 = 3000.
        QTest::newRow("empty target launches nothing but is waited for")
            << QByteArray("1\r\n\r\n2\r\nb\r\n") << 0LL << Targets { "b" } << Times { 3000 }
            << 3000LL;
        QTest::newRow("negative delays wait like 0")
            << QByteArray("-3\r\na\r\n-1\r\nb\r\n") << 0LL << Targets { "a", "b" }
            << Times { 10, 1010 } << 1010LL;
        // With no items the run still finishes, after the same 10 ms a first delay of 0 waits.
        QTest::newRow("no item completes at once")
            << QByteArray("") << 0LL << Targets {} << Times {} << 10LL;
        QTest::newRow("lines ended by LF alone")
            << QByteArray("3\na\n\n2\nb\n") << 0LL << Targets { "a", "b" } << Times { 3000, 5000 }
            << 5000LL;
        // The UTF-8 byte-order mark is skipped, so "3" is still read as the first delay.
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf"
                                                       "3\r\na\r\n")
                                         << 0LL << Targets { "a" } << Times { 3000 } << 3000LL;
    }

    void schedule()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, launchCost);
        QFETCH(Targets, targets);
        QFETCH(Times, times);
        QFETCH(qint64, completedAt);

        Rig rig;
        rig.launcher.cost = launchCost;
        rig.start(taskFile(file));
        // 100 s of virtual time is more than every row needs to finish.
        rig.clock.advance(100'000);

        QCOMPARE(rig.launcher.targets, targets);
        QCOMPARE(rig.launcher.times, times);
        QCOMPARE(rig.completions, 1);
        QCOMPARE(rig.completedAt, completedAt);
        // Once finished, the timer is switched off, so no further tick can come.
        QVERIFY(!rig.timer.isEnabled());
    }

    void scheduleOfDelays_data()
    {
        QTest::addColumn<QList<qint32>>("delays");
        QTest::addColumn<Times>("waits");
        QTest::addColumn<QList<bool>>("restarts");
        QTest::addColumn<Times>("moments");
        QTest::newRow("none") << QList<qint32> {} << Times {} << QList<bool> {} << Times {};
        QTest::newRow("a first 0 waits 10 ms, a later one 1 s and restarts the wait")
            << QList<qint32> { 0, 0 } << Times { 10, 1000 } << QList<bool> { false, true }
            << Times { 10, 1010 };
        QTest::newRow("negative delays wait as 0")
            << QList<qint32> { -3, -1 } << Times { 10, 1000 } << QList<bool> { false, true }
            << Times { 10, 1010 };
        QTest::newRow("seconds") << QList<qint32> { 3, 1, 2 } << Times { 3000, 1000, 2000 }
                                 << QList<bool> { false, false, false }
                                 << Times { 3000, 4000, 6000 };
        // Each wait, 2,147,483,647 × 1000 ms, is beyond 32 bits, and the second moment doubles it;
        // both have to be kept in 64 bits.
        QTest::newRow("largest delays do not wrap")
            << QList<qint32> { 2'147'483'647, 2'147'483'647 }
            << Times { 2'147'483'647'000, 2'147'483'647'000 } << QList<bool> { false, false }
            << Times { 2'147'483'647'000, 4'294'967'294'000 };
    }

    void scheduleOfDelays()
    {
        QFETCH(QList<qint32>, delays);
        QFETCH(Times, waits);
        QFETCH(QList<bool>, restarts);
        QFETCH(Times, moments);
        Times gotWaits, gotMoments;
        QList<bool> gotRestarts;
        for (const ScheduledItem &item : scheduleRun(delays)) {
            gotWaits.append(item.waitMs);
            gotRestarts.append(item.restartsWait);
            gotMoments.append(item.atMs);
        }
        QCOMPARE(gotWaits, waits);
        QCOMPARE(gotRestarts, restarts);
        QCOMPARE(gotMoments, moments);
    }

    void launchNextNow_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Commands are given in ascending order, since each one moves the clock forward by the
        // difference.
        QTest::addColumn<Times>("commands"); // moments of launchNextNow
        QTest::addColumn<Targets>("targets");
        QTest::addColumn<Times>("times");
        QTest::addColumn<qint64>("completedAt");
        QTest::newRow("the waiting item at once, the next after its delay from then")
            << QByteArray("5\r\na\r\n3\r\nb\r\n") << Times { 1000 } << Targets { "a", "b" }
            << Times { 1000, 4000 } << 4000LL;
        // At 2500, b starts at once and c follows 2 s after the command, at 4500, not at the 6000
        // the timer would have given.
        QTest::newRow("the same period restarts from the command")
            << QByteArray("2\r\na\r\n2\r\nb\r\n2\r\nc\r\n") << Times { 2500 }
            << Targets { "a", "b", "c" } << Times { 2000, 2500, 4500 } << 4500LL;
        QTest::newRow("the last item ends the run") << QByteArray("5\r\na\r\n") << Times { 100 }
                                                    << Targets { "a" } << Times { 100 } << 100LL;
        QTest::newRow("an empty target starts nothing and the run goes on")
            << QByteArray("5\r\n\r\n1\r\nb\r\n") << Times { 0 } << Targets { "b" } << Times { 1000 }
            << 1000LL;
        // Without items, the command ends the run at 0 instead of waiting the usual 10 ms.
        QTest::newRow("a run without items ends")
            << QByteArray("") << Times { 0 } << Targets {} << Times {} << 0LL;
        // The second command at 10 comes after the run has ended: nothing launches and finished is
        // not emitted again.
        QTest::newRow("after the end, nothing")
            << QByteArray("1\r\na\r\n") << Times { 0, 10 } << Targets { "a" } << Times { 0 } << 0LL;
    }

    void launchNextNow()
    {
        QFETCH(QByteArray, file);
        QFETCH(Times, commands);
        QFETCH(Targets, targets);
        QFETCH(Times, times);
        QFETCH(qint64, completedAt);
        Rig rig;
        rig.start(taskFile(file));
        for (const qint64 at : commands) {
            rig.clock.advance(at - rig.clock.now());
            rig.run.launchNextNow();
        }
        rig.clock.advance(100'000);
        QCOMPARE(rig.launcher.targets, targets);
        QCOMPARE(rig.launcher.times, times);
        QCOMPARE(rig.completions, 1);
        QCOMPARE(rig.completedAt, completedAt);
    }

    void signalsTellTheRun()
    {
        Rig rig;
        QSignalSpy launched(&rig.run, &TaskRun::itemLaunched);
        QSignalSpy due(&rig.run, &TaskRun::nextItemDue);
        rig.launcher.cost = 300;
        // The items are a with 2 s, an empty target with delay 0 and c with 2 s, each launch
        // costing 300 ms.
        rig.start(taskFile("2\r\na\r\n0\r\n\r\n2\r\nc\r\n"));
        // Before any tick, the run already reports item 1 as due at 2000.
        QCOMPARE(rig.run.nextItem(), 1);
        QCOMPARE(rig.run.nextItemDueMs(), 2000);
        rig.clock.advance(100'000);
        QCOMPARE(launched.size(), 3);
        QCOMPARE(launched.at(1).at(0).toInt(), 2);
        QCOMPARE(
            launched.at(1).at(1).toByteArray(), QByteArray()); // starts nothing, told all the same
        QCOMPARE(launched.at(2).at(1).toByteArray(), QByteArray("c"));
        // The moments as the timer keeps them: item 2's delay of 0 counts from the end of the
        // launch before it, item 3's new period from item 2's moment.
        QList<QList<qint64>> moments;
        for (const QList<QVariant> &signal : due)
            moments.append({ signal.at(0).toLongLong(), signal.at(1).toLongLong() });
        QCOMPARE(moments, (QList<QList<qint64>> { { 1, 2000 }, { 2, 3300 }, { 3, 5300 } }));
        // The empty second item is announced through itemLaunched but never reaches the launcher.
        QCOMPARE(rig.launcher.times, (Times { 2000, 5300 }));
        // After the end, nextItem falls back to 0.
        QCOMPARE(rig.run.nextItem(), 0);
        QVERIFY(!rig.run.isRunning());
    }

    void longDelaysDoNotWrap_data()
    {
        QTest::addColumn<qint32>("seconds");
        QTest::newRow("5,000,000 s") << 5'000'000;
        // 536,870,912 × 1000 is 125 × 2^32, so a 32-bit millisecond count would be 0 and fire at
        // once.
        QTest::newRow("536870912 s, 0 ms in 32 bits") << 536'870'912;
        QTest::newRow("largest delay") << 2'147'483'647;
    }

    void longDelaysDoNotWrap()
    {
        QFETCH(qint32, seconds);
        Rig rig;
        rig.start(taskFile(
            QByteArray::number(seconds) + "\r\na\r\n" + QByteArray::number(seconds) + "\r\nb\r\n"));
        const qint64 wait = qint64(seconds) * 1000;
        // One millisecond short of the wait nothing has launched, so the first launch waits the
        // full 64-bit time.
        rig.clock.advance(wait - 1);
        QVERIFY(rig.launcher.targets.isEmpty());
        rig.clock.advance(1);
        QCOMPARE(rig.launcher.targets, Targets { "a" });
        rig.clock.advance(wait);
        QCOMPARE(rig.launcher.times, (Times { wait, 2 * wait }));
        QCOMPARE(rig.completions, 1);
    }

    void everyItemWritesALine_data()
    {
        QTest::addColumn<QString>("rules"); // logging rules, as QT_LOGGING_RULES holds them
        QTest::addColumn<QStringList>("lines");
        // The launcher's action for "a" gives the program line; the empty target and "rem b" are
        // both logged as nothing, the latter with its text.
        QTest::newRow("on by default") << QString()
                                       << QStringList { "item 1/3: program /usr/bin/a",
                                              "item 2/3: nothing", "item 3/3: nothing rem b" };
        QTest::newRow("silenced by its rule")
            << QStringLiteral("tempoly.run.info=false") << QStringList();
    }

    void everyItemWritesALine()
    {
        QFETCH(QString, rules);
        QFETCH(QStringList, lines);
        runLines.clear();
        previousHandler = qInstallMessageHandler(captureRunLines);
        QLoggingCategory::setFilterRules(rules);
        // QCOMPARE returns early on failure, so the guard puts back the handler and clears the
        // rules whatever happens.
        const auto restore = qScopeGuard([] {
            qInstallMessageHandler(previousHandler);
            QLoggingCategory::setFilterRules(QString());
        });
        Rig rig;
        // Maps target "a" to a Program action so its line reads as a program.
        rig.launcher.actions.insert(
            "a", { TargetAction::Kind::Program, "/usr/bin/a", "/usr/bin/a", { "a" } });
        rig.start(taskFile("1\r\na\r\n0\r\n\r\n2\r\nrem b\r\n"));
        rig.clock.advance(999);
        QCOMPARE(runLines, QStringList());
        rig.clock.advance(1);
        QCOMPARE(runLines, lines.mid(0, 1));
        // The empty item comes at 2000 and "rem b" at 4000, the moment the clock reaches here.
        rig.clock.advance(3000);
        QCOMPARE(rig.completions, 1);
        QCOMPARE(runLines, lines);
    }

    // A target that would move the cursor and retitle the terminal is written as escapes.
    void aLineShowsControlsAsEscapes()
    {
        runLines.clear();
        previousHandler = qInstallMessageHandler(captureRunLines);
        // No filter rules are changed here, so only the handler needs restoring.
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
        Rig rig;
        rig.start(taskFile("0\r\nrem \x1b]0;x\x07\x1b[2K\xe2\x80\xae\\b\r\n"));
        rig.clock.advance(10);
        QCOMPARE(
            runLines, QStringList { "item 1/1: nothing rem \\x1b]0;x\\x07\\x1b[2K\\u202e\\\\b" });
    }

    void loneCrEndsAnItemLine()
    {
        Rig rig;
        // A lone CR ends a line for the reader: four items from what an editor shows as two lines.
        rig.start(taskFile("1\ra\r1\rb\r\n1\rc\r1\rd\r\n"));
        // The reader splits these bytes into four delay and target pairs.
        QCOMPARE(rig.run.itemCount(), 4);
        rig.clock.advance(10'000);
        QCOMPARE(rig.launcher.targets, (Targets { "a", "b", "c", "d" }));
    }

    void badDelayLeavesTheTimerOff()
    {
        Rig rig;
        // "rem 5" stands where the second delay belongs, so start throws when it reads it.
        const QString path = taskFile("1\r\na\r\nrem 5\r\nb\r\n");
        try {
            rig.run.start(QFile::encodeName(path));
            QFAIL("a delay that is not a number was accepted");
        } catch (const Error &error) {
            QCOMPARE(error.text(), QStringLiteral("Invalid numeric input"));
        }
        QVERIFY(!rig.timer.isEnabled());
        QVERIFY(!rig.run.isRunning());
        // The item read before the bad delay is still kept and can be read back, though the run
        // never started.
        QCOMPARE(rig.run.itemTarget(1), QByteArray("a"));
    }

    void stepIsNotReentered()
    {
        Rig rig;
        // A tick, or a command to launch at once, that comes while a launch is busy.
        rig.launcher.during = [&] {
            rig.timer.onTimer();
            rig.run.launchNextNow();
        };
        rig.start(taskFile("1\r\na\r\n1\r\nb\r\n1\r\nc\r\n"));
        rig.clock.advance(1000);
        // Neither nested call launched b or moved the run past item 2.
        QCOMPARE(rig.launcher.targets, Targets { "a" });
        QCOMPARE(rig.run.nextItem(), 2);
        // Afterwards b and c still come on schedule, at 2000 and 3000.
        rig.clock.advance(2000);
        QCOMPARE(rig.launcher.targets, (Targets { "a", "b", "c" }));
    }

    void stopReleasesTheRun()
    {
        Rig rig;
        rig.start(taskFile("1\r\na\r\n1\r\nb\r\n"));
        rig.clock.advance(1000);
        rig.run.stop();
        QVERIFY(!rig.timer.isEnabled());
        QVERIFY(!rig.run.isRunning());
        // Stop drops the items as well as the timer, so itemCount and nextItem both read 0.
        QCOMPARE(rig.run.itemCount(), 0);
        QCOMPARE(rig.run.nextItem(), 0);
        rig.clock.advance(10'000);
        QCOMPARE(rig.launcher.targets, Targets { "a" });
        // Stopping does not emit finished.
        QCOMPARE(rig.completions, 0);
    }
};

QTEST_GUILESS_MAIN(TestTaskRun)
#include "tst_taskrun.moc"
