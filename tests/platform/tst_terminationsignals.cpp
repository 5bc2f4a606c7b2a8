// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/terminationsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The signals that ask the program to end, turned into a Qt signal in the event loop.
class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalsArriveInTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM (logout, shutdown, kill)") << int(SIGTERM);
        QTest::newRow("SIGHUP (terminal gone)") << int(SIGHUP);
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    }

    void signalsArriveInTheEventLoop()
    {
        QFETCH(int, signal);
        struct sigaction before = {};
        QCOMPARE(::sigaction(signal, nullptr, &before), 0);
        {
            TerminationSignals termination;
            QSignalSpy requested(&termination, &TerminationSignals::requested);
            // Without the object this would end the test (Qt Test reports it as a crash).
            QCOMPARE(::raise(signal), 0);
            // Nothing happens inside the handler: the request comes through the event loop.
            QCOMPARE(requested.size(), 0);
            QVERIFY(requested.wait(10'000));
            QCOMPARE(requested.size(), 1);
            QCOMPARE(requested.first().first().toInt(), signal);
            // Two at once are two requests.
            QCOMPARE(::raise(signal), 0);
            QCOMPARE(::raise(signal), 0);
            QTRY_COMPARE(requested.size(), 3);
        }
        // Gone with the object: the earlier disposition (Qt Test's own here) is back.
        struct sigaction after = {};
        QCOMPARE(::sigaction(signal, nullptr, &after), 0);
        QVERIFY(after.sa_handler == before.sa_handler);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
