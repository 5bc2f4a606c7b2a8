#include "platform/timer.h"
#include "support/faketimer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <list>

// The timer rules that the run is written against (platform/timer.h), as one table, for the
// real timer and for the fake one that the run's tests use: the two cannot drift apart.
// The fake timer must give each row's ticks exactly. The real one is then held to the fake
// timer given the same calls at the moments they were really made, on a machine that may be
// busy: its ticks come late, never early, and less late than the row's slack, which lies
// below the distance to the ticks that the rule's fault would give.

namespace {

struct Call
{
    enum Kind { Interval, Enabled } kind;
    qint64 atMs;
    qint64 value; // the interval, or 0 and 1 for off and on
};
using Calls = QList<Call>;
using Ticks = QList<qint64>;

Call interval(qint64 atMs, qint64 ms)
{
    return { Call::Interval, atMs, ms };
}
Call enabled(qint64 atMs, bool on)
{
    return { Call::Enabled, atMs, on ? 1 : 0 };
}

void make(Timer &timer, const Call &call)
{
    if (call.kind == Call::Interval)
        timer.setInterval(call.value);
    else
        timer.setEnabled(call.value != 0);
}

// The fake timer given the calls at their moments: the ticks up to horizonMs after the last
// call, and its state then.
struct Outcome
{
    Ticks ticks;
    qint64 interval = 0;
    bool enabled = false;
};
// The interval that the calls leave the timer with: the last one given, or its first one.
qint64 lastInterval(const Calls &calls)
{
    qint64 ms = 1000;
    for (const Call &call : calls) {
        if (call.kind == Call::Interval)
            ms = call.value;
    }
    return ms;
}

QString list(const Ticks &ticks)
{
    QStringList texts;
    for (const qint64 tick : ticks)
        texts << QString::number(tick);
    return texts.isEmpty() ? QStringLiteral("none") : texts.join(QLatin1Char(' '));
}

Outcome onFakeTimer(const Calls &calls, qint64 horizonMs)
{
    VirtualClock clock;
    FakeTimer timer(clock);
    Outcome outcome;
    timer.onTimer = [&] { outcome.ticks.append(clock.now()); };
    for (const Call &call : calls) {
        clock.advance(call.atMs - clock.now());
        make(timer, call);
    }
    clock.advance(calls.last().atMs + horizonMs - clock.now());
    outcome.interval = timer.interval();
    outcome.enabled = timer.isEnabled();
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(Calls)

class TestTimerRules : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        QTest::addColumn<Calls>("calls");
        QTest::addColumn<qint64>("horizon"); // ms after the last call: the ticks up to then count
        QTest::addColumn<Ticks>("ticks");
        QTest::addColumn<bool>("on"); // whether the timer is on in the end
        QTest::addColumn<qint64>("slack"); // ms a real tick may come late

        constexpr qint64 period = 600, half = period / 2;
        // 2^32 ms and 100 more: cut to 32 bits, it would be 100 ms.
        constexpr qint64 beyond32Bits = (qint64(1) << 32) + 100;

        QTest::newRow("first tick a period after switching on, then every period")
            << Calls { interval(0, period), enabled(0, true) } << 2 * period + half
            << Ticks { period, 2 * period } << true << half;
        QTest::newRow("switched on before it is given its period")
            << Calls { enabled(0, true), interval(0, period) } << period + half << Ticks { period }
            << true << half;
        // A restart would bring the tick half a period later.
        QTest::newRow("the interval it already has keeps the countdown")
            << Calls { interval(0, period), enabled(0, true), interval(half, period) } << period
            << Ticks { period } << true << half;
        QTest::newRow("switching on a timer that is on keeps the countdown")
            << Calls { interval(0, period), enabled(0, true), enabled(half, true) } << period
            << Ticks { period } << true << half;
        // Keeping the old deadline would bring the tick half a period earlier.
        QTest::newRow("another interval restarts the countdown from that moment")
            << Calls { interval(0, period), enabled(0, true), interval(half, period + 1) }
            << period + half << Ticks { half + period + 1 } << true << half;
        QTest::newRow("switching off and on restarts the countdown") << Calls {
            interval(0, period), enabled(0, true), enabled(half, false), enabled(half, true)
        } << period + half << Ticks { half + period } << true << half;
        QTest::newRow("switching off a timer that is off changes nothing")
            << Calls { interval(0, period), enabled(0, false), enabled(half, false) } << period
            << Ticks {} << false << half;
        QTest::newRow("switched off, it stays quiet whatever its interval")
            << Calls { interval(0, 20), enabled(0, true), enabled(0, false), interval(0, 30) }
            << qint64(200) << Ticks {} << false << qint64(100);
        QTest::newRow("an interval of 0 never fires, and the timer stays on")
            << Calls { interval(0, 50), enabled(0, true), interval(0, 0) } << qint64(300)
            << Ticks {} << true << qint64(100);
        // Counted from the switching on, the tick would come at once (or at 200 ms).
        QTest::newRow("after an interval of 0, a period counts from when it is given")
            << Calls { interval(0, 200), enabled(0, true), interval(0, 0), interval(300, 200) }
            << qint64(500) << Ticks { 500, 700 } << true << qint64(200);
        QTest::newRow("an interval beyond 32 bits does not wrap, given before switching on")
            << Calls { interval(0, beyond32Bits), enabled(0, true) } << qint64(400) << Ticks {}
            << true << qint64(100);
        QTest::newRow("an interval beyond 32 bits does not wrap, given while on")
            << Calls { enabled(0, true), interval(0, beyond32Bits) } << qint64(400) << Ticks {}
            << true << qint64(100);
    }

    void fakeTimer_data() { rules_data(); }
    void fakeTimer()
    {
        QFETCH(Calls, calls);
        QFETCH(qint64, horizon);
        QFETCH(Ticks, ticks);
        QFETCH(bool, on);
        const Outcome outcome = onFakeTimer(calls, horizon);
        QCOMPARE(outcome.ticks, ticks);
        QCOMPARE(outcome.enabled, on);
        QCOMPARE(outcome.interval, lastInterval(calls));
    }

    void systemTimer_data() { rules_data(); }
    void systemTimer()
    {
        QFETCH(Calls, calls);
        QFETCH(qint64, horizon);
        QFETCH(bool, on);
        QFETCH(qint64, slack);

        SystemTimer timer;
        QElapsedTimer clock;
        Ticks got;
        timer.onTimer = [&] { got.append(clock.elapsed()); };
        // The calls for the moment 0 at once, each later one from a precise single-shot timer;
        // with the moments they were really made at.
        Calls made;
        std::list<QTimer> later;
        clock.start();
        for (const Call &call : std::as_const(calls)) {
            const auto makeNow = [&, call] {
                made.append({ call.kind, clock.elapsed(), call.value });
                make(timer, call);
            };
            if (call.atMs == 0) {
                makeNow();
                continue;
            }
            QTimer &single = later.emplace_back();
            single.setSingleShot(true);
            single.setTimerType(Qt::PreciseTimer);
            QObject::connect(&single, &QTimer::timeout, &single, makeNow);
            single.start(int(call.atMs));
        }
        // Watched as long after the last call as the row says.
        QTRY_VERIFY_WITH_TIMEOUT(
            made.size() == calls.size() && clock.elapsed() >= made.last().atMs + horizon,
            int(10'000 + horizon));
        const qint64 watched = clock.elapsed();
        QCOMPARE(timer.isEnabled(), on);
        QCOMPARE(timer.interval(), lastInterval(calls));
        timer.setEnabled(false);

        // What the rules give for the calls as they were made: each tick that came, no earlier
        // and less than the slack later; and every tick due a slack before the watch ended.
        const Ticks expected = onFakeTimer(made, watched - made.last().atMs).ticks;
        const auto text = [&] {
            QStringList moments;
            for (const Call &call : std::as_const(made))
                moments << QString::number(call.atMs);
            return QStringLiteral("calls at %1 ms; ticks at %2, due at %3")
                .arg(moments.join(QLatin1Char(' ')), list(got), list(expected));
        };
        QVERIFY2(got.size() <= expected.size(), qPrintable(text()));
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(got[i] >= expected[i] && got[i] < expected[i] + slack, qPrintable(text()));
        const qsizetype due = std::count_if(expected.cbegin(), expected.cend(),
            [&](qint64 tick) { return tick <= watched - slack; });
        QVERIFY2(got.size() >= due, qPrintable(text()));
    }
};

QTEST_GUILESS_MAIN(TestTimerRules)
#include "tst_timerrules.moc"
