// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runner/taskplan.h"
#include "storage/taskfile.h"
#include "support/fakeprobe.h"

#include <QTest>

using Kind = TargetAction::Kind;

namespace {

// A program on PATH, a document and a folder; nothing else exists.
FakeProbe smallProbe()
{
    // Four paths exist for this probe: two programs, a document and a folder; any other target is
    // reported as missing.
    FakeProbe probe;
    probe.paths = { { "/usr/bin/xdg-open", TargetProbe::Kind::RegularFile },
        { "/usr/bin/xclock", TargetProbe::Kind::RegularFile },
        { "notes.txt", TargetProbe::Kind::RegularFile }, { "/tmp", TargetProbe::Kind::Folder } };
    // Both programs count as executable with a program header, so either can be planned as a
    // Program.
    probe.executable = probe.programHeader = { "/usr/bin/xclock", "/usr/bin/xdg-open" };
    // Only xdg-open resolves as a bare name on PATH; xclock has to be named by its full path.
    probe.onPath = { { "xdg-open", "/usr/bin/xdg-open" } };
    probe.textEntry.clear();
    return probe;
}

} // namespace

class TestTaskPlan : public QObject
{
    Q_OBJECT
private slots:
    void plan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qint64>>("starts");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<QString>("error");

        // The kinds column holds ints, so each Kind is converted before it goes into a row.
        const auto k = [](Kind kind) { return int(kind); };
        // Traced: the first delay of 0 starts at 10 ms; 3 s later gives 3010; the later 0 adds 1
        // s, giving 4010.
        QTest::newRow("moments add up, zero delays as a run takes them")
            << QByteArray("0\r\n/usr/bin/xclock\r\n3\r\nnotes.txt\r\n0\r\n/tmp\r\n")
            << QList<qint64> { 10, 3010, 4010 }
            << QList<int> { k(Kind::Program), k(Kind::Document), k(Kind::Folder) }
            << QByteArrayList { "/usr/bin/xclock", "notes.txt", "/tmp" } << QString();
        QTest::newRow("a negative first delay goes at 10 ms")
            << QByteArray("-5\r\n/tmp\r\n") << QList<qint64> { 10 }
            << QList<int> { k(Kind::Folder) } << QByteArrayList { "/tmp" } << QString();
        // Delay 2 with an empty target starts at 2000; the trailing "1" has no target line, yet it
        // still makes a second Nothing item at 2000 + 1000 = 3000.
        QTest::newRow("an empty target and the editor's empty last item are nothing")
            << QByteArray("2\r\n\r\n1\r\n") << QList<qint64> { 2000, 3000 }
            << QList<int> { k(Kind::Nothing), k(Kind::Nothing) } << QByteArrayList { {}, {} }
            << QString();
        // The trailing space and tab after the folder are stripped before the probe looks it up.
        QTest::newRow("a reading without trailing blanks")
            << QByteArray("1\r\n/tmp \t\r\n") << QList<qint64> { 1000 }
            << QList<int> { k(Kind::Folder) } << QByteArrayList { "/tmp" } << QString();
        // The plan keeps the item read before "x" and drops everything after it; planTask's error
        // ends with a full stop, while the Error thrown by TaskRun::start does not.
        QTest::newRow("items before a bad delay, then its error with a full stop")
            << QByteArray("1\r\n/tmp\r\nx\r\nnotes.txt\r\n2\r\n/tmp\r\n") << QList<qint64> { 1000 }
            << QList<int> { k(Kind::Folder) } << QByteArrayList { "/tmp" }
            << QStringLiteral("Invalid numeric input.");
        QTest::newRow("a bad first delay: no items")
            << QByteArray("x\r\n/tmp\r\n") << QList<qint64> {} << QList<int> {} << QByteArrayList {}
            << QStringLiteral("Invalid numeric input.");
        // An empty file is not an error: no items and an empty error string.
        QTest::newRow("an empty file")
            << QByteArray() << QList<qint64> {} << QList<int> {} << QByteArrayList {} << QString();
    }

    void plan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qint64>, starts);
        QFETCH(QList<int>, kinds);
        QFETCH(QByteArrayList, names);
        QFETCH(QString, error);

        // Item numbers are 1-based and follow file order, as the loop below checks.
        const TaskPlan plan = planTask(TaskFileBytes { bytes }, smallProbe());
        QCOMPARE(plan.error, error);
        QCOMPARE(plan.items.size(), starts.size());
        for (qsizetype i = 0; i < plan.items.size(); ++i) {
            const PlannedItem &item = plan.items.at(i);
            QCOMPARE(item.number, int(i) + 1);
            QCOMPARE(item.startMs, starts.at(i));
            QCOMPARE(int(item.action.kind), kinds.at(i));
            QCOMPARE(item.action.name, names.at(i));
        }
    }

    void worthReporting_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("worth");
        QTest::newRow("a missing file") << QByteArray("/nowhere/x") << true;
        // A drive-letter path is not found on this probe, so it counts as a missing file.
        QTest::newRow("a drive letter") << QByteArray("C:\\x.exe") << true;
        // Only "rem" followed by a space marks a comment; "remark" below is an ordinary missing
        // target.
        QTest::newRow("a rem line") << QByteArray("rem a comment") << false;
        QTest::newRow("rem without its space") << QByteArray("remark") << true;
        QTest::newRow("an empty target") << QByteArray() << false;
        // An existing folder opens as a Folder action, so there is nothing to report.
        QTest::newRow("a folder") << QByteArray("/tmp") << false;
    }

    void worthReporting()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, worth);
        // Each target is wrapped in a one-item file with a 1 s delay, which always yields exactly
        // one planned item.
        const TaskPlan plan = planTask(TaskFileBytes { "1\r\n" + target + "\r\n" }, smallProbe());
        QCOMPARE(plan.items.size(), 1);
        QCOMPARE(namesNothingWorthReporting(plan.items.constFirst()), worth);
    }
};

QTEST_GUILESS_MAIN(TestTaskPlan)
#include "tst_taskplan.moc"
