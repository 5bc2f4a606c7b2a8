// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/dialogs.h"
#include "platform/error.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// What a box showed while it was up.
struct SeenBox
{
    bool found = false; // the box that was up, modal
    QWidget *owner = nullptr;
    QString caption;
    QString text; // as it reads on the screen (and to a screen reader)
    int icon = -1;
    int buttons = 0;
    bool onTop = false;
};

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // The real boxes, shown: the modal box that is up has the caption, the text as it was
    // given, the icon and the buttons of its kind; a button pressed (or Return, for the default
    // one) closes it, and a question answers true for Yes.
    void boxes_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("press"); // a button, or 0 for the Return key
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("answer");
        const QString text = QStringLiteral("任务\"a.lst\"已存在!");
        const int ok = QMessageBox::Ok, yesNo = QMessageBox::Yes | QMessageBox::No;
        QTest::newRow("message: no icon, OK")
            << "message" << text << int(QMessageBox::NoIcon) << ok << ok << false << false;
        QTest::newRow("error: the stop icon, OK")
            << "error" << QStringLiteral("File access denied.") << int(QMessageBox::Critical) << ok
            << ok << false << false;
        QTest::newRow("error: Return takes OK")
            << "error" << text << int(QMessageBox::Critical) << ok << 0 << false << false;
        // A file's name is the user's: what looks like a tag in it is no markup.
        QTest::newRow("error: a name that looks like markup, as written")
            << "error" << QStringLiteral("Unable to write to /tmp/<b>x</b>.lst.")
            << int(QMessageBox::Critical) << ok << ok << false << false;
        const QString question = QStringLiteral("真的要删除当前的任务=>a??");
        QTest::newRow("confirm: Yes is true")
            << "confirm" << question << int(QMessageBox::Information) << yesNo
            << int(QMessageBox::Yes) << true << true;
        QTest::newRow("confirm: No is false")
            << "confirm" << question << int(QMessageBox::Information) << yesNo
            << int(QMessageBox::No) << true << false;
        QTest::newRow("confirm: Return takes Yes")
            << "confirm" << question << int(QMessageBox::Information) << yesNo << 0 << true << true;
        QTest::newRow("confirm: a name that looks like markup, as written")
            << "confirm" << QStringLiteral("真的要删除当前的任务=><i>a")
            << int(QMessageBox::Information) << yesNo << int(QMessageBox::No) << true << false;
    }

    void boxes()
    {
        QFETCH(QString, call);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(bool, onTop);
        QFETCH(bool, answer);
        const QString caption = QStringLiteral("Tempoly 标题");
        QWidget owner;
        owner.show();

        // Looks for the box while it is up, from inside its own event loop. A box that is up
        // but not modal is closed all the same, so that the test fails rather than waits.
        SeenBox seen;
        int looks = 0;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, &look, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box && ++looks < 500)
                return;
            look.stop();
            if (!box) {
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (auto *shown = qobject_cast<QMessageBox *>(widget);
                        shown && shown->isVisible())
                        shown->reject();
                return;
            }
            seen.found = true;
            seen.owner = box->parentWidget();
            seen.caption = box->windowTitle();
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                seen.text = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
            seen.icon = int(box->icon());
            seen.buttons = int(box->standardButtons());
            seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (press)
                box->button(QMessageBox::StandardButton(press))->click();
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        look.start();
        QtDialogs dialogs;
        bool answered = false;
        if (call == QLatin1String("message"))
            dialogs.message(&owner, caption, text);
        else if (call == QLatin1String("error"))
            dialogs.error(&owner, caption, text);
        else
            answered = dialogs.confirm(&owner, caption, text);
        look.stop();

        QVERIFY2(seen.found, "no modal box was up");
        QCOMPARE(seen.owner, &owner);
        QCOMPARE(seen.caption, caption);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.buttons, buttons);
        QCOMPARE(seen.onTop, onTop);
        QCOMPARE(answered, answer);
    }

    // The error box's text: a full stop goes after a last character that comes after the full
    // stop in the character table, and only there.
    void errorBoxFullStop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a letter") << QStringLiteral("File not found")
                                  << QStringLiteral("File not found.");
        QTest::newRow("a digit") << QStringLiteral("I/O error 27")
                                 << QStringLiteral("I/O error 27.");
        QTest::newRow("!") << QStringLiteral("任务\"a.lst\"已存在!")
                           << QStringLiteral("任务\"a.lst\"已存在!");
        QTest::newRow("a quote") << QStringLiteral("Failed to set data for ''")
                                 << QStringLiteral("Failed to set data for ''");
        QTest::newRow("a full stop") << QStringLiteral("Unable to write to /tmp/a.")
                                     << QStringLiteral("Unable to write to /tmp/a.");
        QTest::newRow("the empty text") << QString() << QString();
    }

    void errorBoxFullStop()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(text), shown);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
