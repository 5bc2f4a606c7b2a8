#include "platform/singleinstance.h"
#include "support/files.h"
#include "support/processes.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <latch>
#include <memory>
#include <signal.h>

// One instance per key and user, whichever way the others start and end. Instances in other
// threads stand for other processes: the lock and the socket do not care.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    int m_round = 0;

    // A key of its own for each case, so that no case finds another's instance.
    QByteArray freshKey() { return scratchFolder() + "tasks " + QByteArray::number(++m_round); }

    // Whether a start with key in a thread of its own becomes the instance.
    static bool claimElsewhere(const QByteArray &key)
    {
        bool claimed = false;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            SingleInstance other(key);
            claimed = other.claim();
        }));
        thread->start();
        thread->wait();
        return claimed;
    }

private slots:
    void initTestCase()
    {
        // The sockets and locks of this test, apart from any real instance's.
        qputenv("XDG_RUNTIME_DIR", scratchFolder());
    }

    void laterStartAsksTheInstance()
    {
        const QByteArray key = freshKey();
        SingleInstance first(key);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QVERIFY(first.claim());
        QVERIFY(!claimElsewhere(key));
        QVERIFY(asked.wait(5000));
        QVERIFY(!claimElsewhere(key));
        QTRY_COMPARE(asked.size(), 2);
        // Another folder, or the same folder's bytes with one more, has an instance of its own.
        QVERIFY(claimElsewhere(freshKey()));
        QVERIFY(claimElsewhere(key + '/'));
        QCOMPARE(asked.size(), 2);
    }

    void killedInstanceIsTakenOver()
    {
        const QByteArray key = freshKey();
        const QString name = SingleInstance(key).serverName();
        // An instance that is killed leaves its socket behind, and its lock goes with it.
        const QByteArray outcome = inChild([&] {
            SingleInstance killed(key);
            if (killed.claim())
                ::kill(::getpid(), SIGKILL);
            return QByteArray("not claimed");
        });
        QCOMPARE(outcome, QByteArray("<child ended with status 9>"));
        QVERIFY(QFile::exists(name));
        SingleInstance next(key);
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        QVERIFY(next.claim());
        QVERIFY(!claimElsewhere(key));
        QVERIFY(asked.wait(5000));
    }

    void startsAtOnceGiveOneInstance()
    {
        // Starts that look for the instance at the same moment, again and again: one of each
        // round becomes it. Each start holds on to what it got until all have tried.
        constexpr int starts = 4;
        for (int round = 0; round < 25; ++round) {
            const QByteArray key = freshKey();
            std::latch ready(starts), tried(starts);
            QAtomicInt claimed;
            QList<QThread *> threads;
            for (int i = 0; i < starts; ++i) {
                threads.append(QThread::create([&] {
                    SingleInstance instance(key);
                    ready.arrive_and_wait();
                    if (instance.claim())
                        claimed.fetchAndAddRelaxed(1);
                    tried.arrive_and_wait();
                }));
                threads.last()->start();
            }
            for (QThread *thread : threads) {
                thread->wait();
                delete thread;
            }
            QCOMPARE(claimed.loadRelaxed(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
