#include "platform/timer.h"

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
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
