// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/formrig.h"

#include "app/tabcontrol.h"
#include "app/updown.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "runner/taskrun.h"
#include "storage/taskfile.h"
#include "storage/taskfolder.h"
#include "support/processes.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using Targets = QList<QByteArray>;

// The editor's handlers, offscreen, against the test's own program folder.
class TestEditor : public QObject
{
    Q_OBJECT

    QString m_folder;

    // Joins the name directly onto m_folder with no separator added, so every helper below expects
    // m_folder to end in one; path("a.lst") names the file inside the folder.
    QString path(const QString &name) const { return m_folder + name; }
    // Writes the bytes exactly as given, so each test chooses its own line ends, blank lines and
    // encoding; task("a", "1\r\na\r\n") makes a.lst.
    void task(const QString &name, const QByteArray &bytes)
    {
        writeBytes(path(name + ".lst"), bytes);
    }
    // Replaces the whole settings file. Tests call it before the rig is created, because the form
    // reads the file when it starts.
    void settings(const QByteArray &bytes)
    {
        writeBytes(path(QStringLiteral("Tempoly.ini")), bytes);
    }
    // Reads the raw bytes back, so comparisons also check key order, CRLF line ends and any lines
    // the program left alone.
    QByteArray settingsFile() const { return readBytes(m_folder + QStringLiteral("Tempoly.ini")); }

    // Sorts a copy of the tab texts, so these comparisons check which tasks are present and not
    // their order; tabsComeInNameOrder checks the order.
    static QStringList tabs(const QWidget &form)
    {
        QStringList names;
        for (int i = 0; i < control<TabControl>(form, "TabControl1")->count(); ++i)
            names.append(control<TabControl>(form, "TabControl1")->tabText(i));
        names.sort();
        return names;
    }
    static QString selected(const QWidget &form)
    {
        return control<TabControl>(form, "TabControl1")
            ->tabText(control<TabControl>(form, "TabControl1")->currentIndex());
    }
    // All four must hold at once. A form left half in the running state fails both this and
    // runningLook.
    static bool idle(const QWidget &form)
    {
        return control<QPushButton>(form, "Button1")->text() == QStringLiteral("运行!")
            && control<QPlainTextEdit>(form, "Memo1")->isEnabled()
            && control<QPushButton>(form, "Button2")->isEnabled()
            && control<TabControl>(form, "TabControl1")->isEnabled();
    }
    // The reverse of idle: the run caption on Button1, and the memo, Button2 and the tab control
    // all disabled.
    static bool runningLook(const QWidget &form)
    {
        return control<QPushButton>(form, "Button1")->text() == QStringLiteral("停止!")
            && !control<QPlainTextEdit>(form, "Memo1")->isEnabled()
            && !control<QPushButton>(form, "Button2")->isEnabled()
            && !control<TabControl>(form, "TabControl1")->isEnabled();
    }
    // Selects a tab as a user would.
    static bool click(const QWidget &form, const QString &name)
    {
        // Goes through selectByUser rather than setting the index, so the editor's handlers run
        // (saving the tab being left) and can refuse the change. Returns false also when no tab
        // has that name.
        for (int i = 0; i < control<TabControl>(form, "TabControl1")->count(); ++i) {
            if (control<TabControl>(form, "TabControl1")->tabText(i) == name)
                return control<TabControl>(form, "TabControl1")->selectByUser(i);
        }
        return false;
    }

private slots:
    // Qt Test calls init before each test function, so every test starts with its own emptied task
    // folder.
    void init() { m_folder = cleanTaskFolder(); }

    void noTaskAtAll()
    {
        // Min off and Disp on: a close that wrote each from the other's check box would swap them.
        settings("[Set]\r\nLast=gone\r\nMin=0\r\n");
        // No task file exists, so the form starts with no tabs and shows its no-task text.
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        // Creating the form registers the file type exactly once.
        QCOMPARE(rig.registrations, 1);
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(),
            QStringLiteral("没有找到任何定制的任务"));
        QCOMPARE(control<TabControl>(form, "TabControl1")->count(), 0);
        // Run with no task has nothing to start: the form stays idle and timer1 stays off.
        control<QPushButton>(form, "Button1")->click();
        QVERIFY(idle(form));
        QVERIFY(!rig.timer1.isEnabled());
        // Delete with no task asks no question and shows no box.
        control<QAction>(form, "D1")->trigger();
        QVERIFY(rig.dialogs.shown.isEmpty());
        control<QPushButton>(form, "Button2")->click();
        QVERIFY(programEnds());
        // Closing writes the settings but creates no task file.
        QCOMPARE(QDir(m_folder).entryList({ QStringLiteral("*.lst") }), QStringList());
        // Five keys, and the name of the last task stays as it was.
        QCOMPARE(settingsFile(),
            QByteArray(
                "[Set]\r\nLast=gone\r\nMin=0\r\nClose=1\r\nOnTime=0\r\nDisp=1\r\nTime=5\r\n"));
    }

    // Decides whether the Last key picks a tab at start, or the first tab is taken.
    void startSelectsTheLastTask_data()
    {
        // "chosen" stands for a task that is not the first tab, "CHOSEN" for its name in upper
        // case; any other value is used as it is.
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("selectsIt");
        QTest::newRow("named task") << QStringLiteral("chosen") << true;
        QTest::newRow("missing task: first tab") << QStringLiteral("gone") << false;
        // Last must match the task's name exactly, including case.
        QTest::newRow("names differ in case: first tab") << QStringLiteral("CHOSEN") << false;
    }

    void startSelectsTheLastTask()
    {
        QFETCH(QString, last);
        QFETCH(bool, selectsIt);
        // Each text as shown: without its empty lines, each line ending in a line break.
        const QHash<QString, QString> shown {
            { QStringLiteral("alpha"), QStringLiteral("1\nalpha\n") },
            { QStringLiteral("beta"), QStringLiteral("2\nbeta\n") },
            { QStringLiteral("gamma"), QStringLiteral("3\ngamma\n") },
        };
        task(QStringLiteral("alpha"), "1\r\n\r\nalpha\r\n");
        task(QStringLiteral("beta"), "2\r\nbeta\r\n");
        task(QStringLiteral("gamma"), "3\r\ngamma\r\n");
        // A task that is first neither as listed nor by name, so that a start that ignored Last
        // and took the first tab could not pass.
        QStringList listed;
        // Names in the order the folder lists them, which may differ from the tab order.
        for (const QByteArray &listedName : testTaskFolder().listTasks().names)
            listed.append(QString::fromUtf8(listedName));
        QStringList byName = listed;
        // A second ordering, case-insensitive, to exclude the first tab whichever order the tabs
        // use.
        byName.sort(Qt::CaseInsensitive);
        QString chosen;
        // With three tasks, at most two names are excluded, so chosen always ends up as a name
        // that is neither first listed nor first alphabetically.
        for (const QString &name : listed) {
            if (name != listed.first() && name != byName.first())
                chosen = name;
        }
        // Turns the row's token into the value actually written as Last.
        const QString name = last == QLatin1StringView("chosen") ? chosen
            : last == QLatin1StringView("CHOSEN")                ? chosen.toUpper()
                                                                 : last;
        // Time=7 and all four flags set to 0, so the start can be checked against values that
        // differ from every default.
        settings("[Set]\r\nLast=" + name.toUtf8() + "\r\nTime=7\r\nMin=0\r\nClose=0\r\nDisp=0\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QCOMPARE(tabs(form), (QStringList { "alpha", "beta", "gamma" }));
        if (selectsIt) {
            // The tab named by Last is selected, and it is never index 0, so taking the first tab
            // cannot pass.
            QCOMPARE(::TestEditor::selected(form), chosen);
            QVERIFY(control<TabControl>(form, "TabControl1")->currentIndex() != 0);
        } else {
            QCOMPARE(control<TabControl>(form, "TabControl1")->currentIndex(), 0);
        }
        // The memo holds the selected task's text as loaded: alpha's blank line is dropped and
        // every line ends in "\n".
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(),
            shown.value(::TestEditor::selected(form)));
        // Time reaches both the edit and the up-down control.
        QCOMPARE(control<QLineEdit>(form, "Edit1")->text(), QStringLiteral("7"));
        QCOMPARE(control<UpDown>(form, "UpDown1")->position(), 7);
        QVERIFY(!control<QCheckBox>(form, "CheckBox1")->isChecked());
        QVERIFY(!control<QCheckBox>(form, "CheckBox2")->isChecked());
        QVERIFY(!control<QCheckBox>(form, "CheckBox3")->isChecked());
        QVERIFY(!control<QCheckBox>(form, "CheckBox4")->isChecked());
        // OnTime=0, so no automatic-start countdown is running.
        QVERIFY(!rig.timer2.isEnabled());
    }

    void eachSettingReachesItsCheckBox_data()
    {
        // The key sets one check box; the others keep their defaults.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("checked");
        // Each row changes one key from its default; the loop below checks that only the matching
        // box moved.
        QTest::newRow("Min=0") << QByteArray("Min=0") << "CheckBox2" << false;
        QTest::newRow("Close=0") << QByteArray("Close=0") << "CheckBox1" << false;
        QTest::newRow("OnTime=1") << QByteArray("OnTime=1") << "CheckBox3" << true;
        QTest::newRow("Disp=0") << QByteArray("Disp=0") << "CheckBox4" << false;
    }

    void eachSettingReachesItsCheckBox()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, box);
        QFETCH(bool, checked);
        // A task exists so that Run has something to start and the form can be minimised.
        task(QStringLiteral("a"), "5\r\nx\r\n");
        settings("[Set]\r\n" + line + "\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        // Close, Min, OnTime and Disp without a file.
        const QList<std::pair<QCheckBox *, bool>> boxes {
            { control<QCheckBox>(form, "CheckBox1"), true },
            { control<QCheckBox>(form, "CheckBox2"), true },
            { control<QCheckBox>(form, "CheckBox3"), false },
            { control<QCheckBox>(form, "CheckBox4"), true },
        };
        // The changed box takes the row's value; every other box keeps its default.
        for (const auto &[checkBox, byDefault] : boxes)
            QCOMPARE(checkBox->isChecked(), checkBox->objectName() == box ? checked : byDefault);
        // Run minimises the window exactly when Min is on.
        form.show();
        // Min decides only whether Run minimises the window, checked on a form that is shown.
        control<QPushButton>(form, "Button1")->click();
        QVERIFY(runningLook(form));
        QCOMPARE(form.isMinimized(), box != QLatin1StringView("CheckBox2"));
    }

    void automaticStart_data()
    {
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<qint64>("after");
        // The delay in ms until the start: Time=0 gives 1 ms, so the test advances 0 ms and then 1
        // ms.
        QTest::newRow("Time=0 starts at once") << QByteArray("0") << 1LL;
        QTest::newRow("Time=3") << QByteArray("3") << 3000LL;
    }

    void automaticStart()
    {
        QFETCH(QByteArray, time);
        QFETCH(qint64, after);
        // Both items have delay 0, so a launch follows the start straight away.
        task(QStringLiteral("a"), "0\r\nfirst\r\n");
        task(QStringLiteral("b"), "0\r\nsecond\r\n");
        // Last=b makes the countdown start b, so a launch of "second" proves the right task ran.
        settings("[Set]\r\nOnTime=1\r\nTime=" + time + "\r\nLast=b\r\nMin=0\r\n");
        FormRig rig;
        rig.create();
        QVERIFY(control<QCheckBox>(*rig.form, "CheckBox3")->isChecked());
        // One ms before the countdown ends, the form is still idle.
        rig.clock.advance(after - 1);
        QVERIFY(idle(*rig.form));
        // The very next ms starts the run, and the countdown timer is off.
        rig.clock.advance(1);
        QVERIFY(runningLook(*rig.form));
        QVERIFY(!rig.timer2.isEnabled());
        // Within 10 ms the zero-delay item of b has been launched, and nothing from a.
        rig.clock.advance(10);
        QCOMPARE(rig.launcher.targets, Targets { "second" });
    }

    void runDuringTheCountdownStartsAtOnce()
    {
        task(QStringLiteral("a"), "0\r\nx\r\n");
        settings("[Set]\r\nOnTime=1\r\nTime=5\r\nClose=0\r\nMin=0\r\n");
        FormRig rig;
        rig.create();
        // One second into a five-second countdown.
        rig.clock.advance(1000);
        // Pressing Run here stops the countdown and starts the run now.
        control<QPushButton>(*rig.form, "Button1")->click();
        QVERIFY(!rig.timer2.isEnabled());
        rig.clock.advance(10);
        // The launch is recorded at clock 1010, right after the press plus the 10 ms advance, not
        // at 5000 when the countdown would have run out.
        QCOMPARE(rig.launcher.times, QList<qint64> { 1010 });
        // Saved with the editor's last line break: the run completes 1 s after its launch.
        rig.clock.advance(10'000);
        // Only one launch ever happens, so the countdown did not start a second run.
        QCOMPARE(rig.launcher.targets, Targets { "x" });
        QVERIFY(idle(*rig.form));
        // After completion the run holds no items.
        QVERIFY(rig.editor().run().itemCount() == 0);
    }

    void uncheckingTheAutomaticStartCancelsIt()
    {
        task(QStringLiteral("a"), "0\r\nx\r\n");
        settings("[Set]\r\nOnTime=1\r\nTime=2\r\n");
        FormRig rig;
        rig.create();
        // Unchecking OnTime while the countdown runs stops it at once.
        control<QCheckBox>(*rig.form, "CheckBox3")->click();
        QVERIFY(!rig.timer2.isEnabled());
        // Ten seconds pass with no launch, well beyond the Time=2 countdown.
        rig.clock.advance(10'000);
        QVERIFY(rig.launcher.targets.isEmpty());
        control<QCheckBox>(*rig.form, "CheckBox3")->click(); // acts at the next start only
        QVERIFY(!rig.timer2.isEnabled());
    }

    void runAndStop()
    {
        // Two items: "one" after 1 s, then "two" 5 s later.
        task(QStringLiteral("a"), "1\r\none\r\n5\r\ntwo\r\n");
        // Min=1, so Run minimises the shown window.
        settings("[Set]\r\nMin=1\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        form.show();
        // Edits that differ from the file, so the save that Run performs can be seen.
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("1\nedited\n5\ntwo"));
        control<QPushButton>(form, "Button1")->click();
        QVERIFY(runningLook(form));
        QVERIFY(form.isMinimized());
        // Run saves first, with CRLF after every line including the last, which had no line break
        // in the memo.
        QCOMPARE(readBytes(path("a.lst")), QByteArray("1\r\nedited\r\n5\r\ntwo\r\n"));
        rig.clock.advance(1000);
        // The run reads the saved text: the first target is the edited one.
        QCOMPARE(rig.launcher.targets, Targets { "edited" });
        control<QAction>(form, "N6")->trigger(); // the menu's Run stops a run that is on
        QVERIFY(idle(form));
        // Long after the second item's 5 s delay, nothing more has been launched; the stop
        // cancelled it.
        rig.clock.advance(10'000);
        QCOMPARE(rig.launcher.targets, Targets { "edited" });
    }

    void completionEndsTheProgramWhenAsked()
    {
        task(QStringLiteral("a"), "0\r\none\r\n");
        // Close=1 ends the program once the run completes.
        settings("[Set]\r\nMin=0\r\nClose=1\r\n");
        FormRig rig;
        rig.create();
        rig.form->show();
        control<QPushButton>(*rig.form, "Button1")->click();
        rig.clock.advance(2000);
        QCOMPARE(rig.launcher.targets, Targets { "one" });
        QVERIFY(programEnds());
        // Ending after completion still writes the settings, with the task that ran as Last.
        QVERIFY(settingsFile().contains("Last=a\r\n"));
    }

    void badDelayKeepsTheRunningLookUntilStopped()
    {
        // The first delay is not a number.
        task(QStringLiteral("a"), "soon\r\nx\r\n");
        settings("[Set]\r\nMin=0\r\n");
        FormRig rig;
        rig.create();
        control<QPushButton>(*rig.form, "Button1")->click();
        // The bad delay is reported once, through the error box with the program's caption.
        QCOMPARE(rig.dialogs.errors(), QStringList { QStringLiteral("Invalid numeric input.") });
        QCOMPARE(rig.dialogs.shown[0].caption, QStringLiteral("Tempoly"));
        // The form keeps its running look with timer1 off, so the user has to press the button
        // again to get back.
        QVERIFY(runningLook(*rig.form));
        QVERIFY(!rig.timer1.isEnabled());
        control<QPushButton>(*rig.form, "Button1")->click();
        // The second press returns the form to idle.
        QVERIFY(idle(*rig.form));
    }

    void editThenSwitch()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        // b's file has blank lines, which the memo drops on load.
        task(QStringLiteral("b"), "2\r\n\r\nb\r\n\r\n");
        settings("[Set]\r\nLast=a\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        // Edits a, which is selected through Last.
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("3\nedited"));
        QVERIFY(click(form, QStringLiteral("b")));
        // Leaving a saves the edits, with CRLF line ends and a final line break.
        QCOMPARE(readBytes(path("a.lst")), QByteArray("3\r\nedited\r\n"));
        // b shows without its blank lines.
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QStringLiteral("2\nb\n"));
        QCOMPARE(
            readBytes(path("b.lst")), QByteArray("2\r\n\r\nb\r\n\r\n")); // loading writes nothing
    }

    void failedSaveKeepsTheTab()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        task(QStringLiteral("b"), "2\r\nb\r\n");
        settings("[Set]\r\nLast=a\r\n");
        // Owner read-only, so saving a fails.
        QFile::setPermissions(path("a.lst"), QFile::ReadOwner);
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("unsaved"));
        // The failed save refuses the tab change: click returns false.
        QVERIFY(!click(form, QStringLiteral("b")));
        QCOMPARE(rig.dialogs.errors(), QStringList { QStringLiteral("File access denied.") });
        QCOMPARE(selected(form), QStringLiteral("a"));
        // The typed text remains in the memo and the file is unchanged, so nothing is lost.
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QStringLiteral("unsaved"));
        QCOMPARE(readBytes(path("a.lst")), QByteArray("1\r\na\r\n"));
    }

    void vanishedTaskFailsToLoad()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        task(QStringLiteral("b"), "2\r\nb\r\n");
        settings("[Set]\r\nLast=a\r\n");
        FormRig rig;
        rig.create();
        // The file disappears after the tabs were built, so b's tab still exists.
        QFile::remove(path("b.lst"));
        // The switch itself succeeds, since a was not edited and needs no save.
        QVERIFY(click(*rig.form, QStringLiteral("b")));
        // Loading b fails and is reported; the memo is left empty, not holding a's text.
        QCOMPARE(rig.dialogs.errors(), QStringList { QStringLiteral("File not found.") });
        QCOMPARE(control<QPlainTextEdit>(*rig.form, "Memo1")->toPlainText(), QString());
    }

    void addTask_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("created");
        QTest::newRow("in the task folder") << QStringLiteral("new.lst") << QStringLiteral("new");
        // Only the base name of the chosen path counts; the task is created in the task folder.
        QTest::newRow("elsewhere: only the name counts")
            << QStringLiteral("/tmp/other/new.lst") << QStringLiteral("new");
        QTest::newRow("no extension") << QStringLiteral("new") << QStringLiteral("new");
        // Only a ".lst" extension is removed; any other stays part of the task's name.
        QTest::newRow("another extension")
            << QStringLiteral("new.txt") << QStringLiteral("new.txt");
        QTest::newRow("spaces, & and quotes")
            << QStringLiteral("早 & \"晚\" 's.lst") << QStringLiteral("早 & \"晚\" 's");
        // A leading dot is kept; only the ".lst" after it is removed.
        QTest::newRow("leading dot") << QStringLiteral(".hidden.lst") << QStringLiteral(".hidden");
    }

    void addTask()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, created);
        task(QStringLiteral("a"), "1\r\na\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("1\nkept"));
        // An absolute choice is used as it is; otherwise the chosen name is placed in the task
        // folder.
        rig.dialogs.saveAnswer = chosen.startsWith(QLatin1Char('/')) ? chosen : m_folder + chosen;
        // N4 adds a task through the save dialog.
        control<QAction>(form, "N4")->trigger();
        // The dialog is opened on the task folder's path.
        QCOMPARE(rig.dialogs.shown[0].text, testTaskFolder().path());
        // The new task is selected, with an empty memo and an empty file.
        QCOMPARE(selected(form), created);
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QString());
        QCOMPARE(readBytes(testTaskFolder().taskFilePath(created.toUtf8())), QByteArray());
        // The edits of the task selected before are kept.
        QCOMPARE(readBytes(path("a.lst")), QByteArray("1\r\nkept\r\n"));
        // The new task is a task like any other: it runs, switches and saves.
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("0\nx"));
        QVERIFY(click(form, QStringLiteral("a")));
        QCOMPARE(
            readBytes(testTaskFolder().taskFilePath(created.toUtf8())), QByteArray("0\r\nx\r\n"));
        // The path outside the folder gives only the name; no file is created there.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/other/new.lst")));
    }

    // Without a task the editor can be typed into; the first task added keeps what was typed,
    // saved at once, and never the no-task text.
    void firstTaskKeepsWhatWasTyped_data()
    {
        QTest::addColumn<bool>("typeOver");
        QTest::addColumn<QByteArray>("saved");
        // The typed text is saved right away, with CRLF line ends.
        QTest::newRow("typed over the no-task text") << true << QByteArray("5\r\nnotepad\r\n");
        // Left untouched, the no-task text is not saved: the new file is empty.
        QTest::newRow("the no-task text untouched") << false << QByteArray();
    }

    void firstTaskKeepsWhatWasTyped()
    {
        QFETCH(bool, typeOver);
        QFETCH(QByteArray, saved);
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        form.show();
        form.activateWindow();
        // Key clicks only reach the memo once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        control<QPlainTextEdit>(form, "Memo1")->setFocus();
        if (typeOver) {
            // Ctrl+A selects the no-task text so that the typing replaces it.
            QTest::keyClick(control<QPlainTextEdit>(form, "Memo1"), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), QStringLiteral("5"));
            QTest::keyClick(control<QPlainTextEdit>(form, "Memo1"), Qt::Key_Return);
            QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), QStringLiteral("notepad"));
        }
        rig.dialogs.saveAnswer = m_folder + QStringLiteral("first.lst");
        control<QAction>(form, "N4")->trigger();
        QCOMPARE(selected(form), QStringLiteral("first"));
        QCOMPARE(readBytes(path("first.lst")), saved);
        QCOMPARE(form.memoText(), typeOver ? QStringLiteral("5\nnotepad") : QString());
        // Exiting keeps the first file exactly as it was saved at the add.
        control<QPushButton>(form, "Button2")->click();
        QVERIFY(programEnds());
        QCOMPARE(readBytes(path("first.lst")), saved);
    }

    void addExistingTask()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        FormRig rig;
        rig.create();
        // The path lies outside the folder, but its name "a.lst" collides with an existing task.
        rig.dialogs.saveAnswer = QStringLiteral("/elsewhere/a.lst");
        control<QAction>(*rig.form, "N4")->trigger();
        // A duplicate is reported as a message, not an error, and adds no tab.
        QCOMPARE(rig.dialogs.shown.last().kind, QStringLiteral("message"));
        QCOMPARE(rig.dialogs.shown.last().caption, QStringLiteral("Tempoly"));
        QCOMPARE(rig.dialogs.shown.last().text, QStringLiteral("任务\"a.lst\"已存在!"));
        QCOMPARE(control<TabControl>(*rig.form, "TabControl1")->count(), 1);
    }

    void addCancelledOrFailed_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: the dialog is cancelled
        QTest::addColumn<bool>("readOnlyTask"); // the save of the selected task fails
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("cancelled") << QString() << false << QStringList();
        QTest::newRow("the save before the creation fails")
            << "b.lst" << true << QStringList { "File access denied." };
        // 300 characters plus ".lst" are longer than the file system allows in a single name, so
        // creation fails.
        QTest::newRow("the creation fails: a name too long for the file system")
            << QString(300, QLatin1Char('n')) + ".lst" << false
            << QStringList { "Invalid filename." };
    }

    void addCancelledOrFailed()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, readOnlyTask);
        QFETCH(QStringList, errors);
        task(QStringLiteral("a"), "1\r\na\r\n");
        FormRig rig;
        rig.create();
        if (readOnlyTask)
            QFile::setPermissions(path("a.lst"), QFile::ReadOwner);
        // Edited, so that adding saves it first.
        control<QPlainTextEdit>(*rig.form, "Memo1")->setPlainText(QStringLiteral("1\nedited"));
        // A row with an empty name leaves saveAnswer untouched, which is the cancelled case.
        if (!chosen.isEmpty())
            rig.dialogs.saveAnswer = m_folder + chosen;
        control<QAction>(*rig.form, "N4")->trigger();
        QCOMPARE(rig.dialogs.errors(), errors);
        // In every row the task list and the folder are left with only a.
        QCOMPARE(tabs(*rig.form), QStringList { QStringLiteral("a") });
        QCOMPARE(QDir(m_folder).entryList({ "*.lst" }), QStringList { "a.lst" });
    }

    void deleteTask()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        task(QStringLiteral("b"), "2\r\nb\r\n");
        settings("[Set]\r\nLast=b\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        // A refused confirmation leaves the file and both tabs.
        rig.dialogs.confirmAnswer = false;
        control<QAction>(form, "D1")->trigger();
        // The question names the selected task, b, taken from Last.
        QCOMPARE(rig.dialogs.shown[0].caption, QStringLiteral("确认删除"));
        QCOMPARE(rig.dialogs.shown[0].text, QStringLiteral("真的要删除当前的任务=>b??"));
        QVERIFY(QFile::exists(path("b.lst")));
        QCOMPARE(control<TabControl>(form, "TabControl1")->count(), 2);

        // confirmAnswer stays true for both deletes that follow.
        rig.dialogs.confirmAnswer = true;
        control<QAction>(form, "D1")->trigger();
        QVERIFY(!QFile::exists(path("b.lst")));
        QCOMPARE(tabs(form), QStringList { QStringLiteral("a") });
        // With b deleted, the remaining a is selected and shown.
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QStringLiteral("1\na\n"));
        // Deleting the last task leaves no tab and an empty memo.
        control<QAction>(form, "D1")->trigger();
        QCOMPARE(control<TabControl>(form, "TabControl1")->count(), 0);
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QString());
        QCOMPARE(QDir(m_folder).entryList({ QStringLiteral("*.lst") }), QStringList());
    }

    // After a delete the first remaining tab is selected and shown, whichever was deleted.
    void deleteSelectsTheFirstTask()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        task(QStringLiteral("b"), "2\r\nb\r\n");
        task(QStringLiteral("c"), "3\r\nc\r\n");
        settings("[Set]\r\nLast=b\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QCOMPARE(selected(form), QStringLiteral("b"));
        // b is the middle of three tabs, so selecting the first tab differs from selecting a
        // neighbour.
        control<QAction>(form, "D1")->trigger();
        QCOMPARE(tabs(form), QStringList({ "a", "c" }));
        QCOMPARE(control<TabControl>(form, "TabControl1")->currentIndex(), 0);
        QCOMPARE(selected(form), QStringLiteral("a"));
        QCOMPARE(form.memoText(), QStringLiteral("1\na\n"));
        // The task shown is the one that Run and a change of tabs save into.
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("4\nedited"));
        QVERIFY(click(form, QStringLiteral("c")));
        // The edit goes into a, the tab now shown, and not into the deleted b or into c.
        QCOMPARE(readBytes(path("a.lst")), QByteArray("4\r\nedited\r\n"));
        QCOMPARE(readBytes(path("c.lst")), QByteArray("3\r\nc\r\n"));
    }

    void taskThatIsNoRegularFileFailsToLoad_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        // A link to a character device that never ends when read.
        QTest::newRow("a link to /dev/zero") << QStringLiteral("zero");
    }

    void taskThatIsNoRegularFileFailsToLoad()
    {
        // As a folder named like a task does: listed, and its loading fails at once.
        QFETCH(QString, kind);
        // The raw name bytes that the POSIX calls below need.
        const QByteArray entry = QFile::encodeName(path(QStringLiteral("old.lst")));
        if (kind == QLatin1StringView("fifo"))
            QCOMPARE(::mkfifo(entry.constData(), 0600), 0);
        else
            QCOMPARE(::symlink("/dev/zero", entry.constData()), 0);
        // In a child, which a load stuck on the FIFO or the device cannot hold up for ever.
        const QByteArray outcome = inChild([] {
            ::alarm(60);
            // Starting the form must report the entry rather than block on reading it.
            FormRig rig;
            rig.create();
            // Packs the result into bytes for the parent: errors joined by "|", a space, then tab
            // names joined by ",".
            return (rig.dialogs.errors().join(QLatin1Char('|')) + QLatin1Char(' ')
                + tabs(*rig.form).join(QLatin1Char(',')))
                .toUtf8();
        });
        // One error and a single tab named "old".
        QCOMPARE(outcome, QByteArray("File access denied. old"));
        // The entry is still the FIFO or the link; no save replaced it with a regular file.
        QVERIFY(!QFileInfo(path(QStringLiteral("old.lst"))).isFile());
    }

    void undeletableTaskKeepsItsTab()
    {
        // A folder named like a task is listed, fails to load and cannot be deleted as a file.
        QVERIFY(QDir(m_folder).mkpath(QStringLiteral("old.lst/inside")));
        FormRig rig;
        rig.create();
        // The failed load at start is the first error.
        QCOMPARE(rig.dialogs.errors(), QStringList { QStringLiteral("File access denied.") });
        QCOMPARE(tabs(*rig.form), QStringList { QStringLiteral("old") });
        control<QAction>(*rig.form, "D1")->trigger();
        // Delete adds a second error and the tab stays, because the folder is still there.
        QCOMPARE(rig.dialogs.errors().size(), 2);
        QCOMPARE(tabs(*rig.form), QStringList { QStringLiteral("old") });
    }

    void closeWritesTheSettings_data()
    {
        // One option changed from its default in each row, so that no key can be written from
        // another's control.
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QByteArray>("keys");
        // Keys are written in a fixed order: Min, Close, OnTime, Disp, Time.
        QTest::newRow("Min off") << "CheckBox2"
                                 << QByteArray(
                                        "Min=0\r\nClose=1\r\nOnTime=0\r\nDisp=1\r\nTime=5\r\n");
        QTest::newRow("Close off")
            << "CheckBox1" << QByteArray("Min=1\r\nClose=0\r\nOnTime=0\r\nDisp=1\r\nTime=5\r\n");
        QTest::newRow("OnTime on")
            << "CheckBox3" << QByteArray("Min=1\r\nClose=1\r\nOnTime=1\r\nDisp=1\r\nTime=5\r\n");
        QTest::newRow("Disp off") << "CheckBox4"
                                  << QByteArray(
                                         "Min=1\r\nClose=1\r\nOnTime=0\r\nDisp=0\r\nTime=5\r\n");
        // Time comes from the edit, not from a check box.
        QTest::newRow("Time 42") << "Edit1"
                                 << QByteArray(
                                        "Min=1\r\nClose=1\r\nOnTime=0\r\nDisp=1\r\nTime=42\r\n");
    }

    void closeWritesTheSettings()
    {
        QFETCH(QString, changed);
        QFETCH(QByteArray, keys);
        task(QStringLiteral("a"), "1\r\na\r\n");
        task(QStringLiteral("b"), "2\r\nb\r\n");
        // A comment line before the section, to check that writing the settings keeps what it does
        // not own.
        settings("; kept\r\n[Set]\r\nLast=a\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        form.show();
        // Switching to b makes b the task written as Last.
        QVERIFY(click(form, QStringLiteral("b")));
        // For the Edit1 row, findChild finds no QCheckBox by that name, so the else branch sets
        // the time.
        if (auto *box = form.findChild<QCheckBox *>(changed))
            box->setChecked(!box->isChecked());
        else
            control<QLineEdit>(form, "Edit1")->setText(QStringLiteral("42"));
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("3\ntyped"));
        form.close(); // the close box: the editor's text, then the settings
        // The comment line and section stay; Last becomes b and the five keys follow it.
        QCOMPARE(settingsFile(), "; kept\r\n[Set]\r\nLast=b\r\n" + keys);
        // The text typed into b is saved before the settings are written.
        QCOMPARE(readBytes(path("b.lst")), QByteArray("3\r\ntyped\r\n"));
    }

    void exitSavesTheEditor()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        FormRig rig;
        rig.create();
        rig.form->show();
        control<QPlainTextEdit>(*rig.form, "Memo1")->setPlainText(QStringLiteral("9\nz"));
        // E1, the menu's exit, saves the memo first.
        control<QAction>(*rig.form, "E1")->trigger();
        QCOMPARE(readBytes(path("a.lst")), QByteArray("9\r\nz\r\n"));
        QVERIFY(programEnds());
    }

    void unwritableSettingsStillClose()
    {
        // A folder where the settings file should be, so writing it fails.
        QVERIFY(QDir(m_folder).mkpath(QStringLiteral("Tempoly.ini")));
        FormRig rig;
        rig.create();
        rig.form->show();
        rig.form->close();
        // The error names the full path with a full stop after it.
        QCOMPARE(rig.dialogs.errors(),
            QStringList { QStringLiteral("Unable to write to ") + m_folder
                + QStringLiteral("Tempoly.ini.") });
        // The failure does not block the close: the window hides and the program ends.
        QVERIFY(!rig.form->isVisible());
        QVERIFY(programEnds());
    }

    void failedRegistrationWritesNoSettings()
    {
        settings("[Set]\r\nMin=0\r\n");
        FormRig rig;
        // Registration throws when the form is created.
        rig.registerFileType = [] { throw Error("Failed to set data for ''"); };
        rig.create();
        // The thrown error's text is shown just as given.
        QCOMPARE(rig.dialogs.errors(), QStringList { QStringLiteral("Failed to set data for ''") });
        QCOMPARE(control<TabControl>(*rig.form, "TabControl1")->count(), 0);
        rig.form->show();
        rig.form->close();
        // Closing after a failed registration leaves the settings file untouched.
        QCOMPARE(settingsFile(), QByteArray("[Set]\r\nMin=0\r\n"));
    }

    void itemsOfTheRun_data()
    {
        // The run reads its items from the saved text; a last lone delay is an item of its own,
        // waited for though it starts nothing.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint32>>("delays");
        QTest::addColumn<Targets>("targets");
        QTest::addColumn<int>("items");
        QTest::newRow("two items on four lines")
            << QStringLiteral("1\na\n2\nb") << QList<qint32> { 1, 2 } << Targets { "a", "b" } << 2;
        // The trailing "3" has no target line, so it becomes an item with an empty target.
        QTest::newRow("a last lone delay is an item of its own")
            << QStringLiteral("1\na\n2\nb\n3\n") << QList<qint32> { 1, 2, 3 }
            << Targets { "a", "b", "" } << 3;
    }

    void itemsOfTheRun()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint32>, delays);
        QFETCH(Targets, targets);
        QFETCH(int, items);
        task(QStringLiteral("a"), "1\r\na\r\n");
        settings("[Set]\r\nMin=0\r\n");
        FormRig rig;
        rig.create();
        // Replaces the memo before Run, which saves it and then reads the items from the file.
        control<QPlainTextEdit>(*rig.form, "Memo1")->setPlainText(text);
        control<QPushButton>(*rig.form, "Button1")->click();
        TaskRun &run = rig.editor().run();
        QCOMPARE(run.itemCount(), items);
        Targets read;
        QList<qint32> waited;
        // Items count from 1.
        for (int item = 1; item <= items; ++item) {
            read.append(run.itemTarget(item));
            const qint64 before = rig.clock.now();
            // nextItem returns the index of the item it has just moved to.
            QCOMPARE(run.nextItem(), item);
            // The wait in whole seconds: a 2 s delay gives a due time 2000 ms after before, which
            // is 2.
            waited.append(qint32((run.nextItemDueMs() - before) / 1000));
            // Moves the clock exactly to the due time, so each wait starts from when the previous
            // one ended.
            rig.clock.advance(run.nextItemDueMs() - before);
        }
        QCOMPARE(read, targets);
        QCOMPARE(waited, delays);
    }

    void legacyEncodingSurvivesASave()
    {
        // "记事本" in code page 936, not valid UTF-8.
        const QByteArray gbk = "1\r\n\xbc\xc7\xca\xc2\xb1\xbe\r\n";
        // A file in a legacy encoding, selected through Last.
        task(QStringLiteral("a"), gbk);
        task(QStringLiteral("b"), "2\r\nb\r\n");
        settings("[Set]\r\nLast=a\r\n");
        FormRig rig;
        rig.create();
        // The memo shows it decoded.
        QCOMPARE(control<QPlainTextEdit>(*rig.form, "Memo1")->toPlainText(),
            QStringLiteral("1\n记事本\n"));
        control<QPlainTextEdit>(*rig.form, "Memo1")->moveCursor(QTextCursor::End);
        // Appends text after the loaded lines, so the save has to encode new text as well.
        control<QPlainTextEdit>(*rig.form, "Memo1")->insertPlainText(QStringLiteral("2\n记事本"));
        QVERIFY(click(*rig.form, QStringLiteral("b")));
        // The old bytes stay, and the appended line is written in the same encoding.
        QCOMPARE(readBytes(path("a.lst")), gbk + "2\r\n\xbc\xc7\xca\xc2\xb1\xbe\r\n");
    }

    // Task files as other editors write them: lines ended by LF alone, or a byte-order mark in
    // front. The editor shows them line by line without the mark, the run reads what it shows,
    // and the saved file keeps the mark.
    void filesFromOtherEditors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<Targets>("targets");
        // The three-byte UTF-8 byte-order mark.
        const QByteArray mark = "\xef\xbb\xbf";
        const QByteArray notepad = "\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac"; // 记事本 in UTF-8
        // A blank line is dropped on load; the memo ends with "\n", so the save writes a trailing
        // empty line, which is why saved ends in "\r\n\r\n".
        QTest::newRow("LF line ends")
            << QByteArray("1\nfirst\n\n2\nsecond\n") << QStringLiteral("1\nfirst\n2\nsecond\n")
            << QByteArray("0\r\nnew\r\n1\r\nfirst\r\n2\r\nsecond\r\n\r\n")
            << Targets { "new", "first", "second" };
        // Targets are passed on as the UTF-8 bytes of the text.
        QTest::newRow("byte-order mark")
            << mark + "1\r\nfirst\r\n2\r\n" + notepad + "\r\n"
            << QStringLiteral("1\nfirst\n2\n记事本\n")
            << mark + "0\r\nnew\r\n1\r\nfirst\r\n2\r\n" + notepad + "\r\n\r\n"
            << Targets { "new", "first", notepad };
        // The file has no final line break, but the memo shows one after the last line.
        QTest::newRow("byte-order mark and LF line ends")
            << mark + "1\nfirst\n2\nsecond" << QStringLiteral("1\nfirst\n2\nsecond\n")
            << mark + "0\r\nnew\r\n1\r\nfirst\r\n2\r\nsecond\r\n\r\n"
            << Targets { "new", "first", "second" };
    }

    void filesFromOtherEditors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        QFETCH(QByteArray, saved);
        QFETCH(Targets, targets);
        task(QStringLiteral("a"), file);
        settings("[Set]\r\nLast=a\r\nMin=0\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), shown);
        // Typed at the very start, in front of the first line.
        control<QPlainTextEdit>(form, "Memo1")->moveCursor(QTextCursor::Start);
        control<QPlainTextEdit>(form, "Memo1")->insertPlainText(QStringLiteral("0\nnew\n"));
        control<QPushButton>(form, "Button1")->click();
        // The run starts without an error box.
        QVERIFY(rig.dialogs.shown.isEmpty());
        QCOMPARE(readBytes(path("a.lst")), saved);
        // The delays sum to 3 s, so 10 s is enough for all three items.
        rig.clock.advance(10'000);
        QCOMPARE(rig.launcher.targets, targets);
    }

    void upDownWritesTheEdit()
    {
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        // Up steps from 998 to 999, and a second Up stays at 999.
        control<QLineEdit>(form, "Edit1")->setText(QStringLiteral("998"));
        control<QLineEdit>(form, "Edit1")->setFocus();
        QTest::keyClick(control<QLineEdit>(form, "Edit1"), Qt::Key_Up);
        QCOMPARE(control<QLineEdit>(form, "Edit1")->text(), QStringLiteral("999"));
        QTest::keyClick(control<QLineEdit>(form, "Edit1"), Qt::Key_Up); // no wrap-around
        QCOMPARE(control<QLineEdit>(form, "Edit1")->text(), QStringLiteral("999"));
        // Down at 0 stays at 0.
        control<QLineEdit>(form, "Edit1")->setText(QStringLiteral("0"));
        QTest::keyClick(control<QLineEdit>(form, "Edit1"), Qt::Key_Down);
        QCOMPARE(control<QLineEdit>(form, "Edit1")->text(), QStringLiteral("0"));
    }

    // ---- Files that users bring from Windows ----

    void legacyNamedTaskKeepsItsName()
    {
        // "日常" in code page 936: not UTF-8, so Qt's own decoding would lose the name.
        const QByteArray name = "\xc8\xd5\xb3\xa3";
        // The full path as raw bytes, so no conversion through QString touches the name.
        const QByteArray file = testTaskFolder().path() + name + ".lst";
        writeBytes(QFile::decodeName(testTaskFolder().path()) + "a.lst", "1\r\na\r\n");
        // createNewFile returns 0 when the file has been made.
        QCOMPARE(FileSystem::createNewFile(file), 0);
        saveTaskText(file, "2\r\nlegacy");
        // Last holds the same raw bytes as the file name.
        settings("[Set]\r\nLast=" + name + "\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QVERIFY(rig.dialogs.errors().isEmpty());
        // The tab shows the name decoded, and the file was found.
        QCOMPARE(selected(form), QStringLiteral("日常"));
        QCOMPARE(
            control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QStringLiteral("2\nlegacy\n"));

        // Saved back into the very file, not into a second one under a mangled name.
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("3\nedited"));
        QVERIFY(click(form, QStringLiteral("a")));
        // Leaving and coming back saves the edit, then loads it again from the same file.
        QVERIFY(click(form, QStringLiteral("日常")));
        QVERIFY(rig.dialogs.errors().isEmpty());
        QByteArray saved;
        QCOMPARE(FileSystem::readRegularFile(file, saved), 0);
        QCOMPARE(saved, QByteArray("3\r\nedited\r\n"));
        // Lists raw names, so a second file under a re-encoded name would show up here.
        QByteArrayList names = *FileSystem::listFolder(testTaskFolder().path());
        names.removeIf([](const QByteArray &n) { return !n.endsWith(".lst"); });
        std::sort(names.begin(), names.end());
        // Exactly two task files: a.lst and the legacy one.
        QCOMPARE(names, QByteArrayList({ "a.lst", name + ".lst" }));

        // The name's bytes are what the settings keep, and the file is what Delete removes.
        form.close();
        QVERIFY(settingsFile().contains("\r\nLast=" + name + "\r\n"));
        // A second form started from the written settings selects the legacy task again.
        FormRig again;
        again.create();
        QCOMPARE(selected(*again.form), QStringLiteral("日常"));
        // Delete removes the file under its raw name, with no error.
        control<QAction>(*again.form, "D1")->trigger();
        QVERIFY(again.dialogs.errors().isEmpty());
        QVERIFY(!FileSystem::exists(file));
        QCOMPARE(tabs(*again.form), QStringList { QStringLiteral("a") });
    }

    void longNamesSave_data()
    {
        QTest::addColumn<QString>("name"); // 251 bytes in UTF-8: with ".lst", the longest name
        QTest::newRow("255 bytes of ASCII") << QString(251, QLatin1Char('x'));
        // 83 characters of three UTF-8 bytes each make 249 bytes, plus "ab" makes 251.
        QTest::newRow("255 bytes, Chinese") << QString(83, QChar(0x4efb)) + QStringLiteral("ab");
    }

    void longNamesSave()
    {
        QFETCH(QString, name);
        // 251 bytes plus ".lst" is 255.
        QCOMPARE(name.toUtf8().size() + 4, 255);
        task(QStringLiteral("a"), "1\r\na\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        // The answer has no extension, so the name is used as it is.
        rig.dialogs.saveAnswer = m_folder + name;
        control<QAction>(form, "N4")->trigger();
        QCOMPARE(selected(form), name);
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("4\nlong"));
        // The switch saves into the long name without an error.
        QVERIFY(click(form, QStringLiteral("a")));
        QVERIFY(rig.dialogs.errors().isEmpty());
        QCOMPARE(readBytes(path(name + ".lst")), QByteArray("4\r\nlong\r\n"));
        // Nothing is left beside the two tasks.
        QStringList expected { QStringLiteral("a.lst"), name + ".lst" };
        expected.sort();
        // The patterns also match names with more after ".lst" and every dot-file, so any extra
        // file would appear.
        QCOMPARE(QDir(m_folder).entryList({ QStringLiteral("*.lst*"), QStringLiteral(".*") },
                     QDir::Files | QDir::Hidden, QDir::Name),
            expected);
    }

    void deletingAVanishedTask()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        task(QStringLiteral("b"), "2\r\nb\r\n");
        settings("[Set]\r\nLast=b\r\n");
        FormRig rig;
        rig.create();
        // b disappears after it has been loaded and selected.
        QFile::remove(path("b.lst"));
        control<QAction>(*rig.form, "D1")->trigger();
        // Deleting a task whose file is already gone is no error; the tab still goes.
        QVERIFY(rig.dialogs.errors().isEmpty());
        QCOMPARE(tabs(*rig.form), QStringList { QStringLiteral("a") });
        QCOMPARE(
            control<QPlainTextEdit>(*rig.form, "Memo1")->toPlainText(), QStringLiteral("1\na\n"));
        // Closing does not write b's file back.
        rig.form->close();
        QVERIFY(!QFile::exists(path("b.lst")));
    }

    void tabsComeInNameOrder()
    {
        // Created out of order, so the tab order cannot come from the order of creation.
        for (const char *name : { "b", "Daily", "A", "a", "B", "c" })
            task(QString::fromLatin1(name), "1\r\nx\r\n");
        FormRig rig;
        rig.create();
        QStringList order;
        for (int i = 0; i < control<TabControl>(*rig.form, "TabControl1")->count(); ++i)
            order.append(control<TabControl>(*rig.form, "TabControl1")->tabText(i));
        // Ordered without regard to case, and on a tie the upper-case name comes first: "A" before
        // "a", "B" before "b".
        QCOMPARE(order, QStringList({ "A", "a", "B", "b", "c", "Daily" }));
    }

    // ---- The editor never loses or clobbers text ----

    void closeBoxSaveThatFails()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        settings("[Set]\r\nTime=3\r\n");
        // Owner read-only, so saving a on close fails.
        QFile::setPermissions(path("a.lst"), QFile::ReadOwner);
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        form.show();
        control<QPlainTextEdit>(form, "Memo1")->setPlainText(QStringLiteral("typed"));
        // The window stays, with what was typed, and the settings are not written yet.
        QVERIFY(!form.close());
        QCOMPARE(rig.dialogs.errors(), QStringList { QStringLiteral("File access denied.") });
        QVERIFY(form.isVisible());
        QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QStringLiteral("typed"));
        // The settings are written only after the save, so a refused close leaves them untouched.
        QCOMPARE(settingsFile(), QByteArray("[Set]\r\nTime=3\r\n"));
        // A second close goes ahead without the save.
        QVERIFY(form.close());
        // The second close shows no new error.
        QCOMPARE(rig.dialogs.errors().size(), 1);
        QVERIFY(settingsFile().contains("Last=a\r\n"));
        // The typed text is given up, and the file is unchanged.
        QCOMPARE(readBytes(path("a.lst")), QByteArray("1\r\na\r\n"));
    }

    void uneditedTextIsNotWritten()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        task(QStringLiteral("b"), "2\r\nb\r\n");
        settings("[Set]\r\nLast=a\r\nMin=0\r\nClose=0\r\n");
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        // Another program changes the file while its tab is shown: leaving the tab keeps that.
        writeBytes(path("a.lst"), "9\r\nfrom elsewhere\r\n");
        QVERIFY(click(form, QStringLiteral("b")));
        // An unedited task is not saved when its tab is left, so the change made on disk survives.
        QCOMPARE(readBytes(path("a.lst")), QByteArray("9\r\nfrom elsewhere\r\n"));
        // Typing and undoing back to the loaded text is no edit.
        control<QPlainTextEdit>(form, "Memo1")->moveCursor(QTextCursor::End);
        control<QPlainTextEdit>(form, "Memo1")->insertPlainText(QStringLiteral("x"));
        // The undo brings the memo back to the loaded text, so leaving b writes nothing.
        control<QPlainTextEdit>(form, "Memo1")->undo();
        QVERIFY(click(form, QStringLiteral("a")));
        QCOMPARE(readBytes(path("b.lst")), QByteArray("2\r\nb\r\n"));

        // A task the user may only read can be left, run and exited from.
        QFile::setPermissions(path("a.lst"), QFile::ReadOwner);
        QVERIFY(click(form, QStringLiteral("b")));
        QVERIFY(click(form, QStringLiteral("a")));
        // Run starts from the file as it is on disk: one item with a 9 s delay.
        control<QPushButton>(form, "Button1")->click();
        QVERIFY(runningLook(form));
        QCOMPARE(form.run().itemCount(), 1);
        rig.clock.advance(9000);
        QCOMPARE(rig.launcher.targets, Targets { "from elsewhere" });
        QVERIFY(idle(form));
        // Exit needs no save, so a read-only task gives no error and the window closes.
        control<QPushButton>(form, "Button2")->click();
        QVERIFY(rig.dialogs.errors().isEmpty());
        QVERIFY(!form.isVisible());
        QCOMPARE(readBytes(path("a.lst")), QByteArray("9\r\nfrom elsewhere\r\n"));
    }

    void linksOpenOnALeftClick()
    {
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        form.show();
        QLabel *label = control<QLabel>(form, "Label2");
        const QPoint inside = label->rect().center();
        // Right and middle clicks open nothing.
        QTest::mouseClick(label, Qt::RightButton, {}, inside);
        QTest::mouseClick(label, Qt::MiddleButton, {}, inside);
        QTest::mousePress(label, Qt::LeftButton, {}, inside);
        // A left press inside with the release outside the label opens nothing.
        QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().bottomRight() + QPoint(5, 5));
        QVERIFY(rig.links.isEmpty());
        QTest::mouseClick(label, Qt::LeftButton, {}, inside);
        QTest::mouseClick(control<QLabel>(form, "Label1"), Qt::LeftButton, {},
            control<QLabel>(form, "Label1")->rect().center());
        // Only the full left clicks open links, in the order they were clicked.
        QCOMPARE(
            rig.links, QList<QByteArray>({ "https://example.org/", "mailto:dev@example.org" }));
    }
};

// Builds the application object and runs each private slot, with init before each test.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
