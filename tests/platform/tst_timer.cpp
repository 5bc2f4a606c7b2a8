// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/timer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

// The real timer against the clock, on a machine that may be busy: ticks come late, never early.
// Each bound lies between what the rule gives and what its fault would give, measured from the
// moments the test acted, not where a quiet machine would put the tick. The rules that the fake
// timer shares are in tst_timerrules.
class TestTimer : public QObject
{
    Q_OBJECT

private slots:
    void repeatsFromTheDeadline()
    {
        // Each handler takes most of the period, as a slow launch does (the sleep is the
        // handler's work, not a wait of the test's).
        constexpr qint64 period = 200, work = 150;
        SystemTimer timer;
        QElapsedTimer clock;
        QList<qint64> at, spent;
        timer.onTimer = [&] {
            const qint64 start = clock.elapsed();
            at.append(start);
            QThread::msleep(work);
            spent.append(clock.elapsed() - start);
        };
        clock.start();
        timer.setInterval(period);
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 5, 10'000);
        timer.setEnabled(false);
        // A timer that counted each period from its handler's end would bring the fifth tick
        // no earlier than the four handlers' time after its deadline.
        const qint64 handlers = spent[0] + spent[1] + spent[2] + spent[3];
        QVERIFY2(at[4] >= 5 * period && at[4] < 5 * period + handlers,
            qPrintable(
                QStringLiteral("fifth tick at %1 ms, handlers %2 ms").arg(at[4]).arg(handlers)));
    }

    // The timer's clock is the steady one that QElapsedTimer and QDeadlineTimer read: the run
    // window and the editor's countdown show dueMs() - nowMs().
    void nowIsTheSteadyClock()
    {
        const SystemTimer timer;
        const qint64 before = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
        const qint64 now = timer.nowMs();
        const qint64 after = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
        QVERIFY2(before <= now && now <= after,
            qPrintable(QStringLiteral("%1 <= %2 <= %3").arg(before).arg(now).arg(after)));
        // And it goes on with that clock, at its pace, across a tick of the timer itself.
        SystemTimer ticking;
        int ticks = 0;
        ticking.onTimer = [&] { ++ticks; };
        // Read between an outer span and an inner one, it moved at least the inner's time and at
        // most the outer's (give or take the whole milliseconds).
        QElapsedTimer outer, inner;
        outer.start();
        const qint64 start = ticking.nowMs();
        inner.start();
        ticking.setInterval(100);
        ticking.setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, 10'000);
        const qint64 least = inner.elapsed();
        const qint64 moved = ticking.nowMs() - start;
        const qint64 most = outer.elapsed();
        QVERIFY2(moved >= least - 1 && moved <= most + 1,
            qPrintable(QStringLiteral("the clock moved %1 ms in %2 to %3 ms")
                           .arg(moved)
                           .arg(least)
                           .arg(most)));
    }

    // When the timer is switched on, or given another interval, the next tick is due a period
    // from that moment; the interval it already has leaves it where it was.
    void dueAPeriodFromTheStart_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("then"); // given while on; 0 for nothing
        QTest::addColumn<bool>("restarts");
        QTest::newRow("switched on") << qint64(500) << qint64(0) << false;
        QTest::newRow("given another interval") << qint64(500) << qint64(3000) << true;
        QTest::newRow("given the interval it has") << qint64(500) << qint64(500) << false;
        // Beyond the 24.8 days of an int of milliseconds.
        QTest::newRow("a period of 30 days") << qint64(30) * 24 * 3600 * 1000 << qint64(0) << false;
    }
    void dueAPeriodFromTheStart()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, then);
        QFETCH(bool, restarts);
        SystemTimer timer;
        timer.setInterval(first);
        const qint64 before = timer.nowMs();
        timer.setEnabled(true);
        const qint64 after = timer.nowMs();
        const qint64 due = timer.dueMs();
        QVERIFY2(due >= before + first && due <= after + first,
            qPrintable(QStringLiteral("due at %1, switched on between %2 and %3")
                           .arg(due)
                           .arg(before)
                           .arg(after)));
        if (then == 0)
            return;
        // Some time on, so that a restart shows.
        QTRY_VERIFY(timer.nowMs() > after + 20);
        const qint64 givenAfter = timer.nowMs();
        timer.setInterval(then);
        const qint64 givenBefore = timer.nowMs();
        if (restarts)
            QVERIFY2(timer.dueMs() >= givenAfter + then && timer.dueMs() <= givenBefore + then,
                qPrintable(
                    QStringLiteral("due at %1, given at %2").arg(timer.dueMs()).arg(givenAfter)));
        else
            QCOMPARE(timer.dueMs(), due);
    }

    // At each tick the next one is due a period after this one was, a moment still to come
    // on a machine that kept up; a tick that came later than that is followed by the next at
    // once, due when it came.
    void dueMovesOnAtEachTick()
    {
        constexpr qint64 period = 50;
        SystemTimer timer;
        QList<qint64> dueAtTick, nowAtTick;
        timer.onTimer = [&] {
            dueAtTick.append(timer.dueMs());
            nowAtTick.append(timer.nowMs());
        };
        timer.setInterval(period);
        timer.setEnabled(true);
        const qint64 first = timer.dueMs();
        QTRY_VERIFY_WITH_TIMEOUT(dueAtTick.size() >= 4, 10'000);
        timer.setEnabled(false);
        qint64 previous = first;
        for (qsizetype i = 0; i < dueAtTick.size(); ++i) {
            const QString text = QStringLiteral("tick %1 came at %2, due at %3, next due at %4")
                                     .arg(i)
                                     .arg(nowAtTick[i])
                                     .arg(previous)
                                     .arg(dueAtTick[i]);
            QVERIFY2(nowAtTick[i] >= previous, qPrintable(text));
            QVERIFY2(dueAtTick[i] == previous + period
                    || (dueAtTick[i] > previous + period && dueAtTick[i] <= nowAtTick[i]),
                qPrintable(text));
            previous = dueAtTick[i];
        }
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
