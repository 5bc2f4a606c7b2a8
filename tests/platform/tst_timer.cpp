#include "platform/timer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>
#include <utility>

// The real timer against the clock, on a machine that may be busy: ticks come late, never early.
// Each bound lies between what the rule gives and what its fault would give, measured from the
// moments the test acted, not where a quiet machine would put the tick.
class TestTimer : public QObject
{
    Q_OBJECT

    struct Ticks
    {
        QElapsedTimer clock;
        QList<qint64> at;
        explicit Ticks(SystemTimer &timer)
        {
            clock.start();
            timer.onTimer = [this] { at.append(clock.elapsed()); };
        }
    };

    // Lets the event loop run until a reference timer fires, for checks that nothing happened.
    static void waitOnAnotherTimer(int ms)
    {
        QTimer reference;
        reference.setSingleShot(true);
        reference.setTimerType(Qt::PreciseTimer);
        QSignalSpy fired(&reference, &QTimer::timeout);
        reference.start(ms);
        QVERIFY(fired.wait(ms + 5000));
    }

    // Starts a timer of the given period, calls change half-way through its countdown and
    // answers when the change was made and when the first tick came (ms from the start).
    static std::pair<qint64, qint64> firstTickAfter(
        qint64 period, const std::function<void(SystemTimer &)> &change)
    {
        SystemTimer timer;
        Ticks ticks(timer);
        qint64 changedAt = -1;
        timer.setInterval(period);
        timer.setEnabled(true);
        QTimer halfWay;
        halfWay.setSingleShot(true);
        halfWay.setTimerType(Qt::PreciseTimer);
        QObject::connect(&halfWay, &QTimer::timeout, &halfWay, [&] {
            changedAt = ticks.clock.elapsed();
            change(timer);
        });
        halfWay.start(int(period / 2));
        if (!QTest::qWaitFor([&] { return !ticks.at.isEmpty() && changedAt >= 0; }, 10'000))
            return { -1, -1 };
        return { changedAt, ticks.at[0] };
    }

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

    void sameIntervalKeepsTheCountdown()
    {
        // No restart: the tick comes before a countdown restarted by the call would end.
        const auto [changedAt, tick]
            = firstTickAfter(1000, [](SystemTimer &timer) { timer.setInterval(1000); });
        QVERIFY(changedAt >= 0);
        QVERIFY2(tick >= 1000 && tick < changedAt + 1000,
            qPrintable(QStringLiteral("set at %1 ms, tick at %2 ms").arg(changedAt).arg(tick)));
    }

    void enablingAgainKeepsTheCountdown()
    {
        // Switching on a timer that is on changes nothing: no restart either.
        const auto [changedAt, tick]
            = firstTickAfter(1000, [](SystemTimer &timer) { timer.setEnabled(true); });
        QVERIFY(changedAt >= 0);
        QVERIFY2(tick >= 1000 && tick < changedAt + 1000,
            qPrintable(
                QStringLiteral("switched on at %1 ms, tick at %2 ms").arg(changedAt).arg(tick)));
    }

    void changedIntervalRestartsTheCountdown()
    {
        // A restart: the tick comes a whole new period after the change, not on the old
        // deadline.
        const auto [changedAt, tick]
            = firstTickAfter(1000, [](SystemTimer &timer) { timer.setInterval(1001); });
        QVERIFY(changedAt >= 0);
        QVERIFY2(tick >= changedAt + 1001,
            qPrintable(QStringLiteral("set at %1 ms, tick at %2 ms").arg(changedAt).arg(tick)));
    }

    void longIntervalsDoNotWrap_data()
    {
        QTest::addColumn<bool>("whileOn");
        QTest::newRow("given before switching on") << false;
        QTest::newRow("given while on") << true;
    }

    void longIntervalsDoNotWrap()
    {
        // 2^32 ms and 100 more: cut to 32 bits, it would be 100 ms.
        QFETCH(bool, whileOn);
        constexpr qint64 interval = (qint64(1) << 32) + 100;
        SystemTimer timer;
        Ticks ticks(timer);
        if (whileOn) {
            timer.setEnabled(true);
            timer.setInterval(interval);
        } else {
            timer.setInterval(interval);
            timer.setEnabled(true);
        }
        waitOnAnotherTimer(400);
        QVERIFY2(ticks.at.isEmpty(),
            qPrintable(QStringLiteral("ticked at %1 ms").arg(ticks.at.value(0))));
        QCOMPARE(timer.interval(), interval);
    }

    void zeroIntervalNeverFiresUntilGivenAPeriod()
    {
        SystemTimer timer;
        Ticks ticks(timer);
        timer.setInterval(50);
        timer.setEnabled(true);
        timer.setInterval(0);
        waitOnAnotherTimer(200);
        QVERIFY(ticks.at.isEmpty());
        QVERIFY(timer.isEnabled());
        const qint64 given = ticks.clock.elapsed();
        timer.setInterval(50);
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.at.isEmpty(), 5000);
        QVERIFY2(ticks.at[0] >= given + 50,
            qPrintable(
                QStringLiteral("given at %1 ms, tick at %2 ms").arg(given).arg(ticks.at[0])));
    }

    void disabledTimerStaysQuiet()
    {
        SystemTimer timer;
        Ticks ticks(timer);
        timer.setInterval(20);
        timer.setEnabled(true);
        timer.setEnabled(false);
        timer.setInterval(30);
        waitOnAnotherTimer(150);
        QVERIFY(ticks.at.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
