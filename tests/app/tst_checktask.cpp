// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/fakeprobe.h"
#include "support/formrig.h"

#include "app/editorwindow.h"
#include "app/taskcheck.h"
#include "runner/taskplan.h"
#include "storage/taskfile.h"

#include <QAction>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

// The check of a task: what its items would do, from the editor's text as it stands.
class TestCheckTask : public QObject
{
    Q_OBJECT

    // The dialog's rows as --check prints them: number, start and target.
    static QByteArrayList dialogRows(QWidget &form)
    {
        // Triggering the action builds the dialog from the editor's text. The dialog is found by
        // its object name, so a missing dialog or table yields one marker row without tabs, unlike
        // any real row, and the comparison fails showing it.
        control<QAction>(form, "CheckAction")->trigger();
        auto *dialog = form.findChild<QDialog *>(QStringLiteral("CheckDialog"));
        auto *table = dialog ? dialog->findChild<QTableWidget *>() : nullptr;
        if (!table)
            return { "<no dialog>" };
        // Columns 0, 1 and 2 are joined with tabs to match the three fields that checkRows keeps
        // from --check's lines. The fourth column, the result in words, has no counterpart there
        // and is left out.
        QByteArrayList rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            rows.append(table->item(row, 0)->text().toUtf8() + '\t'
                + table->item(row, 1)->text().toUtf8() + '\t'
                + table->item(row, 2)->text().toUtf8());
        }
        // Deleted so that no earlier CheckDialog is left on the form for a later findChild by name
        // to return.
        delete dialog;
        return rows;
    }
    static QByteArrayList checkRows(const QByteArray &path, const TargetProbe &probe)
    {
        // Reads the saved file as --check does and plans it with the same probe, so both sides
        // judge targets alike. Fields 0, 1 and 3 of each tab-separated line are kept: number,
        // start and target, skipping the kind. Lines with fewer than four fields are dropped, such
        // as the empty one after the last '\n'.
        const TaskFileBytes file = readTaskFile(path);
        QByteArrayList rows;
        for (const QByteArray &line : checkLines(planTask(file, probe), file).split('\n')) {
            const QByteArrayList fields = line.split('\t');
            if (fields.size() >= 4)
                rows.append(fields[0] + '\t' + fields[1] + '\t' + fields[3]);
        }
        return rows;
    }

private slots:
    // The dialog checks what a run would read, as --check reads the file: the same rows for one
    // task, an empty last item that the file holds included, and none that it does not.
    void sameRowsAsTheCommandLine_data()
    {
        // Each row gives the file's bytes and whether the memo is typed into before the check.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("edit");
        // The trailing CRLF after the empty fourth item must still give that item a row in the
        // dialog, as it does in --check.
        QTest::newRow("as the editor saved it, with its empty last item")
            << QByteArray("1\r\nrem a note\r\n0\r\n/tmp\r\n\r\n") << false;
        QTest::newRow("written elsewhere, without one") << QByteArray("5\r\nfoo\r\n") << false;
        QTest::newRow("edited, then saved") << QByteArray("5\r\nfoo\r\n") << true;
    }

    void sameRowsAsTheCommandLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, edit);
        const QString folder = cleanTaskFolder();
        writeBytes(folder + QStringLiteral("a.lst"), file);
        FakeProbe probe;
        // The rig gets the same fake probe that checkRows uses, so the dialog's rows and --check's
        // rows rest on the same answers about targets.
        FormRig rig;
        rig.probe = &probe;
        rig.create();
        // Changes the memo's text, so the dialog checks text that differs from the file written
        // above until the save below.
        if (edit)
            QTest::keyClicks(control<QPlainTextEdit>(*rig.form, "Memo1"), "1");
        // The rows are taken before the save. Saving afterwards writes the editor's text, so the
        // file that --check then reads holds exactly what the dialog checked.
        const QByteArrayList shown = dialogRows(*rig.form);
        rig.editor().saveSelectedTask();
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("a.lst"));
        QCOMPARE(shown, checkRows(path, probe));
        // Without this, a dialog with no rows and a file that gives no lines would compare equal.
        QVERIFY(!shown.isEmpty());
    }

    void unsavedTextIsChecked()
    {
        const QString folder = cleanTaskFolder();
        // The file holds other text than the memo will, so the rows must come from the unsaved
        // memo. The file is compared again at the end to show that it was not written.
        writeBytes(folder + QStringLiteral("a.lst"), "1\r\nold\r\n");
        FakeProbe probe;
        // The editor is a regular, executable file with a program header, so it starts as a
        // program. notes.txt is a document, tools a folder, and missing is unknown to the probe.
        // xdg-open is found on PATH.
        probe.paths = { { "/usr/bin/editor", TargetProbe::Kind::RegularFile },
            { "notes.txt", TargetProbe::Kind::RegularFile }, { "tools", TargetProbe::Kind::Folder },
            { "/usr/bin/xdg-open", TargetProbe::Kind::RegularFile } };
        probe.executable = probe.programHeader = { "/usr/bin/editor", "/usr/bin/xdg-open" };
        probe.onPath = { { "xdg-open", "/usr/bin/xdg-open" } };
        probe.textEntry.clear();
        FormRig rig;
        rig.probe = &probe;
        rig.create();
        // LF-separated pairs of delay and target. The items are editor, notes.txt, tools, missing
        // and a rem line. Then "soon" is a delay that is no number, with "y" after it.
        rig.editor().setMemoText(QStringLiteral(
            "1\n/usr/bin/editor\n2\nnotes.txt\n3\ntools\n4\nmissing\n5\nrem x\nsoon\ny"));
        control<QAction>(*rig.form, "CheckAction")->trigger();
        auto *dialog = rig.form->findChild<QDialog *>(QStringLiteral("CheckDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("检查任务"));
        auto *table = dialog->findChild<QTableWidget *>();
        QVERIFY(table);
        // Five items and one row for the error at "soon".
        QCOMPARE(table->rowCount(), 6);
        const QStringList results { "启动程序", "打开文档", "打开文件夹", "不会启动", "不会启动" };
        // Starts are running sums of the delays, printed with three decimals: 1, 1+2=3, 3+3=6,
        // 6+4=10 and 10+5=15.
        const QStringList starts { "1.000", "3.000", "6.000", "10.000", "15.000" };
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(table->item(row, 0)->text(), QString::number(row + 1));
            QCOMPARE(table->item(row, 1)->text(), starts[row]);
            QCOMPARE(table->item(row, 3)->text(), results[row]);
            // Only the row of the target the probe does not know, index 3, is bold. The rem row
            // also will not start, but it is not bold.
            QCOMPARE(table->item(row, 0)->font().bold(), row == 3);
        }
        QCOMPARE(table->item(3, 2)->text(), QStringLiteral("missing"));
        // The bad delay becomes the table's last row rather than a message box, as the next check
        // confirms.
        QVERIFY(table->item(5, 0)->text().contains(QStringLiteral("Invalid numeric input")));
        QVERIFY(rig.dialogs.shown.isEmpty());
        QCOMPARE(readBytes(folder + QStringLiteral("a.lst")), QByteArray("1\r\nold\r\n"));
        // Shown so that isVisible can tell whether Return, pressed in the table, closed the
        // dialog.
        dialog->show();
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
    }

    void controlsInTargetsShowAsEscapes()
    {
        // An override would turn the rest of its cell around, ESC and BEL show as nothing.
        writeBytes(cleanTaskFolder() + QStringLiteral("a.lst"), "1\r\nold\r\n");
        FormRig rig;
        rig.create();
        // Three items, each with a delay of 1. Their targets hold an RLO, then ESC, BEL and a C1
        // CSI, then a backslash and a tab.
        rig.editor().setMemoText(
            QString::fromUtf8("1\nreadme\xe2\x80\xaetxt.exe\n1\n\x1b]0;t\x07\x1b[2J\xc2\x9b"
                              "1A\n1\nC:\\a\tb"));
        control<QAction>(*rig.form, "CheckAction")->trigger();
        auto *dialog = rig.form->findChild<QDialog *>(QStringLiteral("CheckDialog"));
        QVERIFY(dialog);
        auto *table = dialog->findChild<QTableWidget *>();
        QVERIFY(table);
        // Three rows and no error row, since every delay is a number.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("readme\\u202etxt.exe"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("\\x1b]0;t\\x07\\x1b[2J\\u009b1A"));
        // In a widget a backslash is not doubled, so "C:\a" reads as written, while the tab still
        // becomes \t.
        QCOMPARE(table->item(2, 2)->text(), QStringLiteral("C:\\a\\tb"));
    }
};

QTEST_MAIN(TestCheckTask)
#include "tst_checktask.moc"
