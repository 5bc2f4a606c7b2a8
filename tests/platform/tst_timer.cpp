#include "platform/timer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// The real timer against the clock. Margins are wide: these check which rule was applied
// (a restart or none), not how precise the machine is.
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

private slots:
    void repeatsFromTheDeadline()
    {
        SystemTimer timer;
        Ticks ticks(timer);
        timer.setInterval(100);
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.at.size() >= 5, 5000);
        timer.setEnabled(false);
        // Five periods from the start, whatever each tick cost: the ticks do not drift.
        QVERIFY2(ticks.at[4] >= 500 && ticks.at[4] < 700, qPrintable(QString::number(ticks.at[4])));
    }

    void sameIntervalKeepsTheCountdown()
    {
        SystemTimer timer;
        Ticks ticks(timer);
        timer.setInterval(400);
        timer.setEnabled(true);
        // No restart: the tick still comes 400 ms after the start.
        QTimer::singleShot(200, Qt::PreciseTimer, [&] { timer.setInterval(400); });
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.at.isEmpty(), 5000);
        QVERIFY2(ticks.at[0] >= 400 && ticks.at[0] < 550, qPrintable(QString::number(ticks.at[0])));
    }

    void changedIntervalRestartsTheCountdown()
    {
        SystemTimer timer;
        Ticks ticks(timer);
        timer.setInterval(300);
        timer.setEnabled(true);
        // A restart: the tick comes about 500 ms after the start.
        QTimer::singleShot(200, Qt::PreciseTimer, [&] { timer.setInterval(301); });
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.at.isEmpty(), 5000);
        QVERIFY2(ticks.at[0] >= 490, qPrintable(QString::number(ticks.at[0])));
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
        timer.setInterval(50);
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.at.isEmpty(), 5000);
        QVERIFY2(ticks.at[0] >= 250, qPrintable(QString::number(ticks.at[0])));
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
