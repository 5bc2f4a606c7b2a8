// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/formrig.h"

#include "app/tabcontrol.h"

#include <QAccessible>
#include <QAction>
#include <QLibraryInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTranslator>

// The editor of the window, Memo1, as its user meets it: the text that goes into the task file
// and back, the lines a run counts, its keys beside the window's, its context menu and what
// assistive tools read of it.
class TestEditorMemo : public QObject
{
    Q_OBJECT

    QString m_folder;

    void task(const QString &name, const QByteArray &bytes)
    {
        writeBytes(m_folder + name + ".lst", bytes);
    }
    // A window with one task "a", shown and active, so that keys reach the editor.
    static bool showActive(FormRig &rig)
    {
        rig.form->show();
        rig.form->activateWindow();
        if (!QTest::qWaitForWindowActive(rig.form.get()))
            return false;
        control<QPlainTextEdit>(*rig.form, "Memo1")->setFocus();
        return control<QPlainTextEdit>(*rig.form, "Memo1")->hasFocus();
    }

private slots:
    void init()
    {
        m_folder = cleanTaskFolder();
        writeBytes(m_folder + "Tempoly.ini", "[Set]\r\nMin=0\r\nClose=0\r\n");
    }

    // What the file holds is shown and saved again as it was: the editor changes no character
    // behind the user's back.
    void fileTextComesBackByteForByte_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines"); // as shown, one per line of the editor
        QTest::newRow("no-break spaces") << QByteArray("1\r\na\xc2\xa0\xc2\xa0"
                                                       "b\r\n")
                                         << QStringList { "1", QStringLiteral("a\u00a0\u00a0b") };
        QTest::newRow("tabs and blanks at the ends of lines")
            << QByteArray("1 \r\n\tnotepad.exe\t \r\n") << QStringList { "1 ", "\tnotepad.exe\t " };
        QTest::newRow("a lone LF inside a line") << QByteArray(
            "1\r\na\nb\r\n") << QStringList { "1", QStringLiteral("a") + QChar(0xDC0A) + u'b' };
        QTest::newRow("code page 936") << QByteArray("1\r\n\xbc\xc7\xca\xc2\xb1\xbe \r\n")
                                       << QStringList { "1", QStringLiteral("记事本 ") };
        QTest::newRow("control characters")
            << QByteArray("1\r\n\x01\x7f\x0b\x0c\r\n") << QStringList { "1", "\x01\x7f\x0b\x0c" };
    }

    void fileTextComesBackByteForByte()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        task(QStringLiteral("a"), file);
        FormRig rig;
        rig.create();
        EditorWindow &form = rig.editor();
        QStringList shown;
        for (QTextBlock block = control<QPlainTextEdit>(form, "Memo1")->document()->begin();
             block.isValid(); block = block.next())
            shown.append(block.text());
        QCOMPARE(shown, lines + QStringList { QString() });
        QCOMPARE(form.memoLineCount(), lines.size());
        // Typed in front, so that the exit saves the whole text.
        control<QPlainTextEdit>(form, "Memo1")->moveCursor(QTextCursor::Start);
        control<QPlainTextEdit>(form, "Memo1")->insertPlainText(QStringLiteral("0\nnew\n"));
        form.show();
        control<QAction>(form, "E1")->trigger();
        QVERIFY(rig.dialogs.errors().isEmpty());
        QCOMPARE(readBytes(m_folder + "a.lst"), "0\r\nnew\r\n" + file + "\r\n");
    }

    // The editor's text and the task's bytes, both ways; the line count that sizes a run.
    void memoBytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("one line") << QByteArray("5") << 1;
        QTest::newRow("a final break is not counted") << QByteArray("5\r\nx\r\n") << 2;
        QTest::newRow("an empty line before the final break counts")
            << QByteArray("5\r\nx\r\n\r\n") << 3;
        QTest::newRow("only a break") << QByteArray("\r\n") << 1;
        QTest::newRow("a blank line at the start") << QByteArray("\r\nx") << 2;
        QTest::newRow("blanks are no empty line") << QByteArray("x\r\n ") << 2;
        QTest::newRow("a lone CR inside a line") << QByteArray("5\rx\r\ny") << 2;
        QTest::newRow("a CR before a line break") << QByteArray("5\r\r\nx") << 2;
        QTest::newRow("a no-break space") << QByteArray("\xc2\xa0\r\n") << 1;
    }

    void memoBytesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lines);
        FormRig rig;
        rig.create();
        rig.editor().setMemoBytes(bytes);
        QCOMPARE(rig.editor().memoBytes(), bytes);
        QCOMPARE(rig.editor().memoLineCount(), lines);
    }

    void configuredAsDesigned()
    {
        task(QStringLiteral("a"), "1\r\na\r\n");
        FormRig rig;
        rig.create();
        QVERIFY(showActive(rig));
        QPlainTextEdit *memo = control<QPlainTextEdit>(*rig.form, "Memo1");
        QCOMPARE(memo->font(), rig.form->font());
        // No word wrap: a long line stays one line and scrolls sideways.
        rig.editor().setMemoText(QStringLiteral("1\n") + QString(500, u'w'));
        QCOMPARE(memo->document()->lastBlock().layout()->lineCount(), 1);
        QVERIFY(memo->horizontalScrollBar()->maximum() > 0);
        QVERIFY(memo->horizontalScrollBar()->isVisible());
        QVERIFY(memo->verticalScrollBar()->isVisible());
        // Tab goes on to the next control; it types nothing.
        rig.editor().setMemoText(QStringLiteral("x"));
        QTest::keyClick(memo, Qt::Key_Tab);
        QVERIFY(!memo->hasFocus());
        QCOMPARE(rig.editor().memoText(), QStringLiteral("x"));
    }

    // Enter starts a new line in the editor, with Shift or without, and presses no button.
    void enterIsANewLine_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("Shift+Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }

    void enterIsANewLine()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        task(QStringLiteral("a"), "1\r\na\r\n");
        FormRig rig;
        rig.create();
        QVERIFY(showActive(rig));
        rig.editor().setMemoText(QStringLiteral("5x"));
        control<QPlainTextEdit>(*rig.form, "Memo1")->moveCursor(QTextCursor::NextCharacter);
        QTest::keyClick(control<QPlainTextEdit>(*rig.form, "Memo1"), Qt::Key(key), modifiers);
        QCOMPARE(rig.editor().memoBytes(), QByteArray("5\r\nx"));
        QCOMPARE(rig.editor().memoLineCount(), 2);
        QCOMPARE(control<QPushButton>(*rig.form, "Button1")->text(), QStringLiteral("运行!"));
    }

    // The window's shortcuts reach its menu from inside the editor, which keeps its text.
    void windowShortcutsFromTheEditor_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("key");
        for (const auto &[name, key] : { std::pair { "N6", Qt::Key_R }, { "N4", Qt::Key_J },
                 { "D1", Qt::Key_D }, { "E1", Qt::Key_Q }, { "N2", Qt::Key_P }, { "N3", Qt::Key_M },
                 { "CheckAction", Qt::Key_K } })
            QTest::newRow(name) << QString::fromLatin1(name) << int(key);
    }

    void windowShortcutsFromTheEditor()
    {
        QFETCH(QString, action);
        QFETCH(int, key);
        task(QStringLiteral("a"), "1\r\na\r\n");
        FormRig rig;
        rig.dialogs.confirmAnswer = false;
        rig.create();
        QVERIFY(showActive(rig));
        control<QPlainTextEdit>(*rig.form, "Memo1")->moveCursor(QTextCursor::Start);
        auto *item = rig.form->findChild<QAction *>(action);
        QVERIFY(item);
        QSignalSpy triggered(item, &QAction::triggered);
        QTest::keyClick(
            control<QPlainTextEdit>(*rig.form, "Memo1"), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(rig.editor().memoText(), QStringLiteral("1\na\n"));
    }

    // The standard context menu, in the interface's language.
    void contextMenuIsChinese()
    {
        QTranslator translator;
        QVERIFY(translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(&translator);
        task(QStringLiteral("a"), "1\r\na\r\n");
        FormRig rig;
        rig.create();
        std::unique_ptr<QMenu> menu(
            control<QPlainTextEdit>(*rig.form, "Memo1")->createStandardContextMenu());
        QStringList captions;
        for (QAction *item : menu->actions()) {
            if (!item->isSeparator())
                captions.append(item->text().section(u'\t', 0, 0)); // less the shortcut
        }
        QApplication::removeTranslator(&translator);
        QCOMPARE(captions,
            QStringList(
                { "撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选" }));
        // Undo is the editor's own: it brings back the loaded text.
        control<QPlainTextEdit>(*rig.form, "Memo1")->moveCursor(QTextCursor::End);
        QTest::keyClicks(control<QPlainTextEdit>(*rig.form, "Memo1"), QStringLiteral("xyz"));
        control<QPlainTextEdit>(*rig.form, "Memo1")->undo();
        QCOMPARE(rig.editor().memoText(), QStringLiteral("1\na\n"));
    }

    // What screen readers and UI-testing tools read of the editor is the task's text.
    void accessibleText()
    {
        task(QStringLiteral("a"), "5\r\n\xe8\xae\xb0\xe4\xba\x8b\xe6\x9c\xac\r\n");
        FormRig rig;
        rig.create();
        QVERIFY(showActive(rig));
        const QString text = QStringLiteral("5\n记事本\n");
        QAccessibleInterface *iface
            = QAccessible::queryAccessibleInterface(control<QPlainTextEdit>(*rig.form, "Memo1"));
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().multiLine);
        QVERIFY(iface->state().focused);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("任务内容"));
        QCOMPARE(iface->text(QAccessible::Value), text);
        QAccessibleTextInterface *textIface = iface->textInterface();
        QVERIFY(textIface);
        QCOMPARE(textIface->characterCount(), int(text.size()));
        QCOMPARE(textIface->text(2, 5), QStringLiteral("记事本"));
        QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
        QVERIFY(editable);
        editable->insertText(0, QStringLiteral("rem "));
        QCOMPARE(rig.editor().memoText(), QStringLiteral("rem 5\n记事本\n"));
        // A run disables the editor, and the tools see it.
        control<QPushButton>(*rig.form, "Button1")->click();
        QVERIFY(iface->state().disabled);
    }
};

QTEST_MAIN(TestEditorMemo)
#include "tst_editormemo.moc"
