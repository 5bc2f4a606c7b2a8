// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/timer.h"
#include "support/faketimer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <list>
#include <map>
#include <memory>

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

// busyMs: how long the handler of the first tick takes, as a slow launch does.
Outcome onFakeTimer(const Calls &calls, qint64 horizonMs, qint64 busyMs)
{
    VirtualClock clock;
    FakeTimer timer(clock);
    Outcome outcome;
    timer.onTimer = [&] {
        outcome.ticks.append(clock.now());
        if (outcome.ticks.size() == 1)
            clock.spend(busyMs);
    };
    for (const Call &call : calls) {
        clock.advance(call.atMs - clock.now());
        make(timer, call);
    }
    clock.advance(calls.last().atMs + horizonMs - clock.now());
    outcome.interval = timer.interval();
    outcome.enabled = timer.isEnabled();
    return outcome;
}

// One rule per row: the calls, how long after the last one the ticks count, the ticks that
// the rule gives, whether the timer is on in the end, how late a real tick may come, and how
// long the first tick's handler takes.
struct Rule
{
    const char *name;
    Calls calls;
    qint64 horizon;
    Ticks ticks;
    bool on;
    qint64 slack;
    qint64 busy = 0;
};

const QList<Rule> &rules()
{
    constexpr qint64 period = 600, half = period / 2;
    // 2^32 ms and 100 more: cut to 32 bits, it would be 100 ms.
    constexpr qint64 beyond32Bits = (qint64(1) << 32) + 100;
    static const QList<Rule> table = {
        { "first tick a period after switching on, then every period",
            { interval(0, period), enabled(0, true) }, 2 * period + half, { period, 2 * period },
            true, half },
        { "switched on before it is given its period", { enabled(0, true), interval(0, period) },
            period + half, { period }, true, half },
        // A restart would bring the tick half a period later.
        { "the interval it already has keeps the countdown",
            { interval(0, period), enabled(0, true), interval(half, period) }, period, { period },
            true, half },
        { "switching on a timer that is on keeps the countdown",
            { interval(0, period), enabled(0, true), enabled(half, true) }, period, { period },
            true, half },
        // Keeping the old deadline would bring the tick half a period earlier.
        { "another interval restarts the countdown from that moment",
            { interval(0, period), enabled(0, true), interval(half, period + 1) }, period + half,
            { half + period + 1 }, true, half },
        { "switching off and on restarts the countdown",
            { interval(0, period), enabled(0, true), enabled(half, false), enabled(half, true) },
            period + half, { half + period }, true, half },
        { "switching off a timer that is off changes nothing",
            { interval(0, period), enabled(0, false), enabled(half, false) }, period, {}, false,
            half },
        { "switched off, it stays quiet whatever its interval",
            { interval(0, 20), enabled(0, true), enabled(0, false), interval(0, 30) }, 200, {},
            false, 100 },
        { "an interval of 0 never fires, and the timer stays on",
            { interval(0, 50), enabled(0, true), interval(0, 0) }, 300, {}, true, 100 },
        // Counted from the switching on, the tick would come at once (or at 200 ms).
        { "after an interval of 0, a period counts from when it is given",
            { interval(0, 200), enabled(0, true), interval(0, 0), interval(300, 200) }, 500,
            { 500, 700 }, true, 200 },
        { "an interval beyond 32 bits does not wrap, given before switching on",
            { interval(0, beyond32Bits), enabled(0, true) }, 400, {}, true, 100 },
        { "an interval beyond 32 bits does not wrap, given while on",
            { enabled(0, true), interval(0, beyond32Bits) }, 400, {}, true, 100 },
        // Skipped, the next tick would come at 900; timed from the handler's end, at 1050.
        { "a tick due while a handler is busy comes at once after it",
            { interval(0, 300), enabled(0, true) }, 1300, { 300, 750, 900, 1200 }, true, 100, 450 },
        // A tick that came too late to keep the pace is followed by the next one at once:
        // the deadlines at 600 and 900 passed during the handler.
        { "a handler busy for two periods: two ticks at once after it",
            { interval(0, 300), enabled(0, true) }, 1400, { 300, 1000, 1000, 1300 }, true, 100,
            700 },
    };
    return table;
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
        QTest::addColumn<qint64>("busy"); // ms the first tick's handler takes
        for (const Rule &rule : rules())
            QTest::newRow(rule.name)
                << rule.calls << rule.horizon << rule.ticks << rule.on << rule.slack << rule.busy;
    }

    void fakeTimer_data() { rules_data(); }
    void fakeTimer()
    {
        QFETCH(Calls, calls);
        QFETCH(qint64, horizon);
        QFETCH(Ticks, ticks);
        QFETCH(bool, on);
        QFETCH(qint64, busy);
        const Outcome outcome = onFakeTimer(calls, horizon, busy);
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
        QFETCH(qint64, busy);

        // Every rule's real timer runs at the same time, from the first row on: one after
        // another, their waits would add up. A busy handler holds up the thread's other timers,
        // so a rule with one runs alone, in its row.
        if (m_realRuns.empty()) {
            qint64 longest = 0;
            for (const Rule &rule : rules()) {
                if (rule.busy > 0)
                    continue;
                m_realRuns.try_emplace(
                    rule.name, std::make_unique<RealRun>(rule.calls, rule.horizon, 0));
                longest = std::max(longest, rule.calls.last().atMs + rule.horizon);
            }
            for (const auto &[name, run] : m_realRuns)
                run->start();
            QTRY_VERIFY_WITH_TIMEOUT(
                std::all_of(m_realRuns.cbegin(), m_realRuns.cend(),
                    [](const auto &entry) { return entry.second->watched >= 0; }),
                int(10'000 + longest));
        }
        if (busy > 0) {
            auto alone = std::make_unique<RealRun>(calls, horizon, busy);
            alone->start();
            QTRY_VERIFY_WITH_TIMEOUT(
                alone->watched >= 0, int(10'000 + calls.last().atMs + horizon + busy));
            m_realRuns.try_emplace(QTest::currentDataTag(), std::move(alone));
        }
        const RealRun &run = *m_realRuns.at(QTest::currentDataTag());
        QVERIFY(run.watched >= 0);
        const Calls &made = run.made;
        const Ticks &got = run.got;
        const qint64 watched = run.watched;
        QVERIFY(watched >= made.last().atMs + horizon);
        QCOMPARE(run.enabled, on);
        QCOMPARE(run.interval, lastInterval(calls));

        // What the rules give for the calls as they were made: each tick that came, no earlier
        // and less than the slack later; and every tick due a slack before the watch ended.
        const Ticks expected = onFakeTimer(made, watched - made.last().atMs, run.spent).ticks;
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

private:
    // A rule's calls on the real timer: those for the moment 0 at once, each later one from a
    // precise single-shot timer, with the moments they were really made at; then watched as
    // long after the last call as the rule says, and switched off. The first tick's handler
    // works for busy ms (the sleep is its work, not a wait of the test's).
    struct RealRun
    {
        RealRun(const Calls &calls, qint64 horizon, qint64 busy)
            : m_calls(calls)
            , m_horizon(horizon)
            , m_busy(busy)
        { }

        void start()
        {
            timer.onTimer = [this] {
                got.append(clock.elapsed());
                if (got.size() == 1 && m_busy > 0) {
                    QThread::msleep(static_cast<unsigned long>(m_busy));
                    spent = clock.elapsed() - got.first();
                }
            };
            m_end.setSingleShot(true);
            m_end.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_end, &QTimer::timeout, &m_end, [this] {
                watched = clock.elapsed();
                enabled = timer.isEnabled();
                interval = timer.interval();
                timer.setEnabled(false);
            });
            clock.start();
            for (const Call &call : std::as_const(m_calls)) {
                const auto makeNow = [this, call] {
                    made.append({ call.kind, clock.elapsed(), call.value });
                    make(timer, call);
                    if (made.size() == m_calls.size())
                        m_end.start(int(m_horizon));
                };
                if (call.atMs == 0) {
                    makeNow();
                    continue;
                }
                QTimer &single = m_later.emplace_back();
                single.setSingleShot(true);
                single.setTimerType(Qt::PreciseTimer);
                QObject::connect(&single, &QTimer::timeout, &single, makeNow);
                single.start(int(call.atMs));
            }
        }

        SystemTimer timer;
        QElapsedTimer clock;
        Ticks got;
        Calls made;
        qint64 spent = 0; // how long the first tick's handler really took
        qint64 watched = -1; // when the watch ended, and the timer's state then
        bool enabled = false;
        qint64 interval = 0;

    private:
        const Calls m_calls;
        const qint64 m_horizon;
        const qint64 m_busy;
        std::list<QTimer> m_later;
        QTimer m_end;
    };
    std::map<QByteArray, std::unique_ptr<RealRun>> m_realRuns;
};

QTEST_GUILESS_MAIN(TestTimerRules)
#include "tst_timerrules.moc"
