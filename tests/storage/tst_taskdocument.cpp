// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/filesystem.h"
#include "storage/recoverycopies.h"
#include "storage/taskdocument.h"
#include "support/faketimer.h"
#include "support/files.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using Times = QList<qint64>;

// A task's document on its own: its copy's waits in virtual time, what it saves, what it brings
// back and what a run of it would read. No window: the test plays the view.
class TestTaskDocument : public QObject
{
    Q_OBJECT

    QByteArray m_folder;
    QByteArray m_task;
    VirtualClock m_clock;

    RecoveryCopies copies() const { return RecoveryCopies(m_folder + "copies/"); }
    bool hasCopy(const RecoveryCopies &recovery) const
    {
        return FileSystem::exists(recovery.copyPath(m_task));
    }
    // The view: what the document puts in place is what it shows and hands back.
    static void showIn(TaskDocument &document)
    {
        connect(&document, &TaskDocument::textReplaced, &document,
            [&document](const QString &text) { document.setText(text, false); });
    }

private slots:
    void init()
    {
        m_folder = scratchFolder();
        emptyFolder(m_folder);
        m_task = m_folder + "a.lst";
        writeBytes(m_task, "1\r\na\r\n", 0600);
    }

    // A second after the typing stops, and five after the first change it has not copied at the
    // latest.
    void copyWaitsForAPause_data()
    {
        QTest::addColumn<Times>("typed"); // moments of the key presses
        QTest::addColumn<qint64>("copied"); // the moment the copy is there
        QTest::newRow("one key") << Times { 0 } << 1000LL;
        QTest::newRow("a pause after three") << Times { 0, 400, 800 } << 1800LL;
        QTest::newRow("typing on, every 0.5 s") << Times { 0, 500, 1000, 1500, 2000, 2500, 3000,
            3500, 4000, 4500, 5000, 5500 } << 5000LL;
    }

    void copyWaitsForAPause()
    {
        QFETCH(Times, typed);
        QFETCH(qint64, copied);
        FakeTimer timer(m_clock);
        const RecoveryCopies recovery = copies();
        TaskDocument document(timer, &recovery);
        showIn(document);
        document.load(m_task);
        const qint64 start = m_clock.now();
        QString text = document.text();
        for (const qint64 at : typed) {
            // At each key, a copy only once the longest wait is over.
            m_clock.advance(start + at - m_clock.now());
            QVERIFY2(hasCopy(recovery) == (at >= copied), qPrintable(QString::number(at)));
            text.prepend(u'x');
            document.setText(text, true);
        }
        if (m_clock.now() < start + copied) {
            m_clock.advance(start + copied - 1 - m_clock.now());
            QVERIFY(!hasCopy(recovery));
            m_clock.advance(1);
        }
        QVERIFY(hasCopy(recovery));
        // Back to the file's text: the copy goes at once.
        document.setText(QStringLiteral("1\na\n"), true);
        QVERIFY(!hasCopy(recovery));
        QVERIFY(!document.isEdited());
    }

    // Only an edited text is written; the file then holds what a run reads.
    void savesOnlyWhatWasEdited()
    {
        FakeTimer timer(m_clock);
        TaskDocument document(timer, nullptr);
        showIn(document);
        QCOMPARE(::chmod(m_task.constData(), 0400), 0);
        document.load(m_task);
        QCOMPARE(document.text(), QStringLiteral("1\na\n"));
        // Not edited: a file the user may only read is not touched, and the run reads it as is.
        document.save();
        QCOMPARE(document.runBytes().bytes, QByteArray("1\r\na\r\n"));
        document.setText(QStringLiteral("2\nb"), true);
        QCOMPARE(document.runBytes().bytes, QByteArray("2\r\nb\r\n"));
        QCOMPARE(errorText([&] { document.save(); }), QStringLiteral("File access denied"));
        QVERIFY(document.isEdited());
        QCOMPARE(::chmod(m_task.constData(), 0600), 0);
        document.save();
        QVERIFY(!document.isEdited());
        QCOMPARE(readBytes(QFile::decodeName(m_task)), QByteArray("2\r\nb\r\n"));
    }

    // A copy left by an editor that ended without saving comes back as edited text, and says
    // whether the file changed since.
    void copyComesBack_data()
    {
        QTest::addColumn<QByteArray>("fileThen");
        QTest::addColumn<bool>("fileChanged");
        QTest::newRow("file as it was") << QByteArray("1\r\na\r\n") << false;
        QTest::newRow("file written since") << QByteArray("9\r\nold\r\n") << true;
    }

    void copyComesBack()
    {
        QFETCH(QByteArray, fileThen);
        QFETCH(bool, fileChanged);
        const RecoveryCopies recovery = copies();
        QVERIFY(recovery.keep(m_task, FileVersion::of(fileThen), "x1\r\na\r\n"));
        FakeTimer timer(m_clock);
        TaskDocument document(timer, &recovery);
        showIn(document);
        QSignalSpy restored(&document, &TaskDocument::restored);
        document.load(m_task);
        QCOMPARE(document.text(), QStringLiteral("x1\na\n"));
        QVERIFY(document.isEdited());
        QCOMPARE(restored.size(), 1);
        QCOMPARE(restored[0][0].toBool(), fileChanged);
        // Shown, not saved: the copy stays until the text is saved.
        QVERIFY(hasCopy(recovery));
        document.save();
        QVERIFY(!hasCopy(recovery));
        QCOMPARE(readBytes(QFile::decodeName(m_task)), QByteArray("x1\r\na\r\n\r\n"));
    }

    // The text typed before the folder has a task is the folder's, and moves to the first task.
    void folderTextMovesToTheFirstTask()
    {
        const RecoveryCopies recovery = copies();
        FakeTimer timer(m_clock);
        TaskDocument document(timer, &recovery);
        showIn(document);
        document.setText(QString(), false);
        document.openFolder(m_folder);
        document.setText(QStringLiteral("5\nfoo"), true);
        m_clock.advance(1000);
        QVERIFY(FileSystem::exists(recovery.copyPath(m_folder)));
        const QByteArray first = m_folder + "first.lst";
        writeBytes(first, {}, 0600);
        document.loadNewTask(first, true);
        QCOMPARE(document.text(), QStringLiteral("5\nfoo"));
        QVERIFY(!FileSystem::exists(recovery.copyPath(m_folder)));
        QVERIFY(!FileSystem::exists(recovery.copyPath(first)));
        QCOMPARE(readBytes(QFile::decodeName(first)), QByteArray("5\r\nfoo\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestTaskDocument)
#include "tst_taskdocument.moc"
