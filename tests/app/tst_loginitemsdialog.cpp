// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The editor's dialog of login items, worked from the keyboard alone, in autostart folders of
// the test's own (XDG_CONFIG_HOME, XDG_CONFIG_DIRS and XDG_CURRENT_DESKTOP pinned).

#include "app/tabcontrol.h"
#include "storage/loginitems.h"
#include "support/formrig.h"
#include "support/testfolders.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// Drives the editor form through FormRig in this same process, so init sets the XDG variables with
// qputenv for the test process itself.
class TestLoginItemsDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    void write(const QString &relative, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A relative name resolves under the temporary dir. A file that cannot be opened reads as
    // <missing>, which the tests compare against to show that a file is gone.
    QByteArray read(const QString &name)
    {
        QFile file(QDir::isAbsolutePath(name) ? name : path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Returns null instead of failing when any step is not met within qWaitFor's default wait, so
    // the caller's QVERIFY(dialog) reports the failure.
    QDialog *openDialog(FormRig &rig)
    {
        // Alt+R opens the task menu; the entry's mnemonic L chooses it.
        rig.form->activateWindow();
        if (!QTest::qWaitForWindowActive(rig.form.get()))
            return nullptr;
        QTest::keyClick(rig.form.get(), Qt::Key_R, Qt::AltModifier);
        QMenu *menu = rig.form->findChild<QMenu *>(QStringLiteral("R1"));
        if (!QTest::qWaitFor([&] { return menu->isVisible(); }))
            return nullptr;
        QTest::keyClick(menu, Qt::Key_L);
        QDialog *dialog = nullptr;
        // The last visible match wins, since a dialog closed earlier may still be a child of the
        // form.
        if (!QTest::qWaitFor([&] {
                // A dialog closed before goes only later.
                for (QDialog *found :
                    rig.form->findChildren<QDialog *>(QStringLiteral("LoginItemsDialog")))
                    if (found->isVisible())
                        dialog = found;
                return dialog != nullptr;
            }))
            return nullptr;
        return QTest::qWaitForWindowActive(dialog) ? dialog : nullptr;
    }

private slots:
    // Each test starts with a and b in the user folder, s in the system folder, and off in the
    // system folder with Hidden=true.
    void init()
    {
        QVERIFY(m_dir.isValid());
        for (const char *folder : { "config", "system", "state" })
            QDir(path(folder)).removeRecursively();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path("system")));
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("XDG_STATE_HOME", QFile::encodeName(path("state")));
        cleanTaskFolder();
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=sh -c true\n";
        write("config/autostart/a.desktop", head + "Name=Alpha\n");
        write("config/autostart/b.desktop", head + "Name=Beta\n");
        write("system/autostart/s.desktop", head + "Name=System\n");
        write("system/autostart/off.desktop", head + "Name=Off\nHidden=true\n");
    }

    void takesFromTheKeyboard()
    {
        FormRig rig;
        rig.create();
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowActive(rig.form.get()));
        QDialog *dialog = openDialog(rig);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("登录启动项"));
        auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("LoginItemsList"));
        QVERIFY(list);
        // What starts at login: the user's own checked, the system's unchecked with its note.
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Alpha"));
        QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("System"));
        QCOMPARE(list->topLevelItem(2)->checkState(0), Qt::Unchecked);
        QVERIFY(!list->topLevelItem(2)->text(2).isEmpty());
        QVERIFY(list->hasFocus());

        // Alpha moves below Beta; the system's entry is checked too; the first delay is 3.
        // A button's mnemonic clicks it after a moment, as a press shows.
        QTest::keyClick(dialog, Qt::Key_W, Qt::AltModifier);
        QTRY_COMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Alpha"));
        list->setFocus();
        // After the move, Alpha is current at row 1, so Down reaches System at row 2.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentItem()->text(0), QStringLiteral("System"));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(list->topLevelItem(2)->checkState(0), Qt::Checked);
        QTest::keyClick(dialog, Qt::Key_F, Qt::AltModifier);
        auto *first = dialog->findChild<QSpinBox *>(QStringLiteral("FirstDelayBox"));
        QVERIFY(first->hasFocus());
        // Ctrl+A selects the spin box text, so typing 3 replaces it instead of adding to it.
        QTest::keyClick(first, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(first, QStringLiteral("3"));

        // Enter takes them at once.
        QTest::keyClick(first, Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible() || dialog->isHidden());
        QCOMPARE(rig.dialogs.shown.size(), 0);
        const QByteArray task = read(QFile::decodeName(testTaskFolder().path()) + "登录启动.lst");
        const QByteArray copies = QFile::encodeName(path("state/tempoly/login-items/"));
        // Each step is a delay line and then a path line, CRLF-ended. The first delay is the 3
        // typed into the box, later ones are 5, and each path points at the program's copy under
        // state.
        QCOMPARE(task,
            "3\r\n" + copies + "b.desktop\r\n5\r\n" + copies + "a.desktop\r\n5\r\n" + copies
                + "s.desktop\r\n");
        // The user's own entry is moved out, while the system entry gets a Hidden=true override in
        // the user folder.
        QCOMPARE(read("config/autostart/a.desktop"), QByteArray("<missing>"));
        QVERIFY(read("config/autostart/s.desktop").contains("Hidden=true"));
        // The editor shows the new task.
        auto *tabs = control<TabControl>(*rig.form, "TabControl1");
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("登录启动"));

        // 全部还原 gives them back from the same dialog.
        dialog = openDialog(rig);
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(read("config/autostart/a.desktop"),
            QByteArray("[Desktop Entry]\nType=Application\nExec=sh -c true\nName=Alpha\n"));
        // The restore deletes the override rather than keeping it.
        QCOMPARE(read("config/autostart/s.desktop"), QByteArray("<missing>"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
    }

    void escapeChangesNothing()
    {
        FormRig rig;
        rig.create();
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowActive(rig.form.get()));
        QDialog *dialog = openDialog(rig);
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        // Escape must leave the entries untaken, the user's file in place, and no task file
        // written.
        QVERIFY(!loginItemsTaken());
        QVERIFY(read("config/autostart/a.desktop").contains("Alpha"));
        QVERIFY(!QFile::exists(QFile::decodeName(testTaskFolder().path()) + "登录启动.lst"));
    }

    void asksForAnotherNameWhenTheTaskIsTaken()
    {
        {
            QFile task(QFile::decodeName(testTaskFolder().path()) + "登录启动.lst");
            QVERIFY(task.open(QIODevice::WriteOnly));
            task.write("1\r\nx\r\n");
        }
        FormRig rig;
        rig.create();
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowActive(rig.form.get()));
        QDialog *dialog = openDialog(rig);
        QVERIFY(dialog);
        // Return tries the default name, which an existing file that the program did not make
        // already holds.
        QTest::keyClick(dialog, Qt::Key_Return);
        // The error box, and the dialog stays for another name.
        QTRY_COMPARE(rig.dialogs.errors().size(), 1);
        QVERIFY(dialog->isVisible());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("TaskNameEdit"));
        QVERIFY(name->hasFocus());
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("morning"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        // The new name makes morning.lst, and the existing file keeps its bytes.
        QVERIFY(QFile::exists(QFile::decodeName(testTaskFolder().path()) + "morning.lst"));
        QCOMPARE(read(QFile::decodeName(testTaskFolder().path()) + "登录启动.lst"),
            QByteArray("1\r\nx\r\n"));
        QCOMPARE(restoreLoginItems().leftAlone, QStringList());
    }
};

// QTEST_MAIN, not the GUI-less form, because the form and its dialog need a GUI application.
QTEST_MAIN(TestLoginItemsDialog)
#include "tst_loginitemsdialog.moc"
