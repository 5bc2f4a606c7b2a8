/*
 * Exercises MemoEdit through Qt Test: text round trips and line counting, key and word-wise
 * editing, selection with the clipboard, undo grouping, which keys it claims ahead of window
 * shortcuts, input methods, mouse, scrolling and tab layout, a million-line load, the context menu
 * and the accessibility interfaces. Most tests build a Window so that key events reach a focused
 * editor, load text with setPlainText, place the caret, send input and compare toPlainText and
 * cursorPosition. cursorPosition returns a QPoint of (column, line), while setCursorPosition takes
 * the line first and then the column. Data-driven tests pair a _data slot that fills rows with a
 * slot that fetches and checks one row.
 */
#include "app/memoedit.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// An editor in a shown, active window, so that it has the keyboard focus.
struct Window
{
    // Declared before the editor and the checkbox so it exists when they are parented to it; its
    // destructor deletes both children.
    QWidget top;
    MemoEdit *memo = new MemoEdit(&top);
    QCheckBox *other = new QCheckBox(QStringLiteral("other"), &top);

    // The checkbox gives a second focusable control, so tests can send keys from outside the
    // editor.
    Window()
    {
        auto *layout = new QVBoxLayout(&top);
        layout->addWidget(memo);
        layout->addWidget(other);
        // Keeping both bars always on means the viewport size does not change when the text grows
        // past the view.
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        top.resize(320, 240);
    }

    // Fails if the window manager does not activate the window, or if the editor does not end up
    // with the focus; tests check this before sending any key.
    bool showActive()
    {
        top.show();
        top.activateWindow();
        if (!QTest::qWaitForWindowActive(&top))
            return false;
        memo->setFocus();
        return memo->hasFocus();
    }
};

using Keys = QList<QKeyCombination>;

// QTest::keyClicks takes Latin-1 only; this types any text, one key event per character.
static void type(QWidget *widget, const QString &text)
{
    // Key_unknown with the character as the event text makes the editor insert from the text
    // alone.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Each private slot is one test function run by QTEST_MAIN; a slot with the _data suffix supplies
// the rows for the slot of the same name.
class TestMemoEdit : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void rawDataIsCopied();
    void lineCount_data();
    void lineCount();
    void setPlainTextResets();
    void typing();
    void editingKeys_data();
    void editingKeys();
    void wordMoves_data();
    void wordMoves();
    void shiftArrowsSelectAndClipboard();
    void pasteTurnsBreaksIntoLines();
    void undoRedo();
    void shortcutOverride_data();
    void shortcutOverride();
    void enterStaysInTheEditor();
    void disabledIgnoresInput();
    void inputMethod();
    void mouse();
    void caretStaysInView();
    void tabStops();
    void horizontalRange();
    void millionLines();
    void contextMenu();
    void accessibility();
};

void TestMemoEdit::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList { QString() };
    QTest::newRow("no final break") << QStringLiteral("5\nx") << QStringList { "5", "x" };
    QTest::newRow("final break") << QStringLiteral("a\n") << QStringList { "a", "" };
    QTest::newRow("blank lines") << QStringLiteral("\n\n1\n\n")
                                 << QStringList { "", "", "1", "", "" };
    // Only LF splits lines: a CR stays as part of the line's text, so "a\rb\r\nc" gives two lines.
    QTest::newRow("lone CR stays in its line")
        << QStringLiteral("a\rb\r\nc") << QStringList { "a\rb\r", "c" };
    QTest::newRow("control characters")
        << QStringLiteral("\t\x1a\x01x") << QStringList { QStringLiteral("\t\x1a\x01x") };
    // A single 10000-character line checks that long lines survive unchanged.
    const QString longLine(10000, u'w');
    QTest::newRow("10000-character line")
        << QStringLiteral("1\n") + longLine << QStringList { "1", longLine };
    QTest::newRow("Chinese") << QStringLiteral("1\n记事本 notepad.exe\n")
                             << QStringList { "1", "记事本 notepad.exe", "" };
}

void TestMemoEdit::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    MemoEdit memo;
    memo.setPlainText(text);
    QCOMPARE(memo.toPlainText(), text);
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(memo.line(i), lines.at(i));
    // Asking for the line just past the last one gives an empty string rather than failing.
    QCOMPARE(memo.line(int(lines.size())), QString());
}

// The editor keeps views into the text it was given; a caller's raw data must not be one of them.
void TestMemoEdit::rawDataIsCopied()
{
    QString buffer = QString::fromLatin1("abc\ndef"); // a buffer of its own, not a literal
    MemoEdit memo;
    // The fromRawData string shares buffer's storage, so the writes below would show through if
    // the editor kept a view into it.
    memo.setPlainText(QString::fromRawData(buffer.constData(), buffer.size()));
    buffer[0] = u'X';
    buffer[4] = u'Y';
    QCOMPARE(memo.toPlainText(), QStringLiteral("abc\ndef"));
    QCOMPARE(memo.line(1), QStringLiteral("def"));
}

void TestMemoEdit::lineCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    // Counts run from 0 for empty text, and a final break adds no line: "5\nx\n" counts 2 but
    // "5\nx\n\n" counts 3, because the empty line before the last break counts.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("one line") << QStringLiteral("5") << 1;
    QTest::newRow("final break not counted") << QStringLiteral("5\nx\n") << 2;
    QTest::newRow("empty line before the final break counts") << QStringLiteral("5\nx\n\n") << 3;
    // A lone break counts as one line, the empty one before it.
    QTest::newRow("only a break") << QStringLiteral("\n") << 1;
    QTest::newRow("blank line at the start") << QStringLiteral("\nx") << 2;
    QTest::newRow("trailing spaces are not empty") << QStringLiteral("x\n ") << 2;
}

void TestMemoEdit::lineCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    MemoEdit memo;
    memo.setPlainText(text);
    QCOMPARE(memo.lineCount(), count);
}

void TestMemoEdit::setPlainTextResets()
{
    Window w;
    QVERIFY(w.showActive());
    QTest::keyClicks(w.memo, QStringLiteral("abc"));
    QSignalSpy changed(w.memo, &MemoEdit::textChanged);
    w.memo->setPlainText(QStringLiteral("one\ntwo"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(w.memo->cursorPosition(), QPoint(0, 0));
    QVERIFY(!w.memo->hasSelection());
    // The "abc" typed before the reset cannot be undone afterwards.
    QVERIFY(!w.memo->isUndoAvailable());
    w.memo->moveCursorToEnd();
    QCOMPARE(w.memo->cursorPosition(), QPoint(3, 1));
    w.memo->clear();
    QCOMPARE(w.memo->toPlainText(), QString());
    QCOMPARE(changed.size(), 2);
}

void TestMemoEdit::typing()
{
    Window w;
    QVERIFY(w.showActive());
    QSignalSpy changed(w.memo, &MemoEdit::textChanged);
    QTest::keyClicks(w.memo, QStringLiteral("5"));
    QTest::keyClick(w.memo, Qt::Key_Return);
    type(w.memo, QStringLiteral("notepad 记事本"));
    QTest::keyClick(w.memo, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("5\nnotepad 记事本\n"));
    QCOMPARE(w.memo->cursorPosition(), QPoint(0, 2));
    QCOMPARE(w.memo->lineCount(), 2);
    // 14 = "5" (1) + Return (1) + the 11 characters of "notepad 记事本" + keypad Enter (1); each key
    // is its own textChanged.
    QCOMPARE(changed.size(), 14); // one per key
    // Typing replaces the selection.
    w.memo->selectAll();
    QTest::keyClicks(w.memo, QStringLiteral("z"));
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("z"));
}

void TestMemoEdit::editingKeys_data()
{
    QTest::addColumn<QString>("text");
    // Both points are (column, line), the order cursorPosition returns; editingKeys swaps them for
    // setCursorPosition.
    QTest::addColumn<QPoint>("cursor"); // column, line
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QPoint>("expectedCursor");

    QTest::newRow("Return splits the line")
        << "abcd" << QPoint(2, 0) << Keys { Qt::Key_Return } << "ab\ncd" << QPoint(0, 1);
    QTest::newRow("Backspace at a line start joins with the line above")
        << "ab\ncd" << QPoint(0, 1) << Keys { Qt::Key_Backspace } << "abcd" << QPoint(2, 0);
    QTest::newRow("Delete at a line end joins the next line")
        << "ab\ncd" << QPoint(2, 0) << Keys { Qt::Key_Delete } << "abcd" << QPoint(2, 0);
    QTest::newRow("Backspace inside a line")
        << "abc" << QPoint(2, 0) << Keys { Qt::Key_Backspace } << "ac" << QPoint(1, 0);
    QTest::newRow("Delete inside a line")
        << "abc" << QPoint(1, 0) << Keys { Qt::Key_Delete } << "ac" << QPoint(1, 0);
    QTest::newRow("Backspace at the start of the text")
        << "ab" << QPoint(0, 0) << Keys { Qt::Key_Backspace } << "ab" << QPoint(0, 0);
    QTest::newRow("Delete at the end of the text")
        << "a\nb" << QPoint(1, 1) << Keys { Qt::Key_Delete } << "a\nb" << QPoint(1, 1);
    // The emoji takes two UTF-16 units, so column 3 is just after it and one Backspace removes
    // both units.
    QTest::newRow("Backspace deletes a whole surrogate pair")
        << QStringLiteral("a😀") << QPoint(3, 0) << Keys { Qt::Key_Backspace } << "a"
        << QPoint(1, 0);
    QTest::newRow("Backspace deletes the selection only")
        << "abcd" << QPoint(1, 0) << Keys { Qt::ShiftModifier | Qt::Key_Right, Qt::Key_Backspace }
        << "acd" << QPoint(1, 0);
    // Shift+Down from (1,0) selects "b\nc"; Return replaces it with a break, leaving "a" and "d"
    // on separate lines.
    QTest::newRow("Return replaces a selection over two lines")
        << "ab\ncd" << QPoint(1, 0) << Keys { Qt::ShiftModifier | Qt::Key_Down, Qt::Key_Return }
        << "a\nd" << QPoint(0, 1);
    QTest::newRow("End then Delete joins")
        << "ab\ncd" << QPoint(0, 0) << Keys { Qt::Key_End, Qt::Key_Delete } << "abcd"
        << QPoint(2, 0);
    QTest::newRow("Up keeps the column it can")
        << "abcdef\nxy\nabcdef" << QPoint(5, 2) << Keys { Qt::Key_Up, Qt::Key_Up, Qt::Key_Delete }
        << "abcde\nxy\nabcdef" << QPoint(5, 0);
    // Ctrl+End reaches (2,1) and Backspace drops "d"; Ctrl+Home returns to (0,0) and Delete drops
    // "a".
    QTest::newRow("Ctrl+End then Ctrl+Home")
        << "ab\ncd" << QPoint(1, 0)
        << Keys { Qt::ControlModifier | Qt::Key_End, Qt::Key_Backspace,
               Qt::ControlModifier | Qt::Key_Home, Qt::Key_Delete }
        << "b\nc" << QPoint(0, 0);
    QTest::newRow("Page Down goes to the last line of a short text")
        << "a\nb\nc" << QPoint(0, 0) << Keys { Qt::Key_PageDown } << "a\nb\nc" << QPoint(0, 2);
    QTest::newRow("Left collapses a selection to its start")
        << "abcd" << QPoint(1, 0)
        << Keys { Qt::ShiftModifier | Qt::Key_Right, Qt::ShiftModifier | Qt::Key_Right,
               Qt::Key_Left }
        << "abcd" << QPoint(1, 0);
    QTest::newRow("Ctrl+Down scrolls and leaves the caret")
        << "a\nb" << QPoint(1, 0) << Keys { Qt::ControlModifier | Qt::Key_Down } << "a\nb"
        << QPoint(1, 0);
    QTest::newRow("Ctrl+D is the window's, not a delete")
        << "ab" << QPoint(0, 0) << Keys { Qt::ControlModifier | Qt::Key_D } << "ab" << QPoint(0, 0);
    QTest::newRow("Ctrl+Backspace deletes the word before")
        << "one two" << QPoint(7, 0) << Keys { Qt::ControlModifier | Qt::Key_Backspace } << "one "
        << QPoint(4, 0);
}

void TestMemoEdit::editingKeys()
{
    QFETCH(QString, text);
    QFETCH(QPoint, cursor);
    QFETCH(Keys, keys);
    QFETCH(QString, expected);
    QFETCH(QPoint, expectedCursor);
    Window w;
    QVERIFY(w.showActive());
    w.memo->setPlainText(text);
    // Line first, then column.
    w.memo->setCursorPosition(cursor.y(), cursor.x());
    for (const QKeyCombination key : keys)
        QTest::keyClick(w.memo, key.key(), key.keyboardModifiers());
    QCOMPARE(w.memo->toPlainText(), expected);
    QCOMPARE(w.memo->cursorPosition(), expectedCursor);
}

void TestMemoEdit::wordMoves_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("right over a word and its spaces")
        << "rem  notepad.exe" << QPoint(0, 0) << Qt::Key_Right << QPoint(5, 0);
    QTest::newRow("right stops at punctuation")
        << "notepad.exe" << QPoint(0, 0) << Qt::Key_Right << QPoint(7, 0);
    // The three Chinese characters count as one word; the move skips them and the following space,
    // stopping at column 4.
    QTest::newRow("right over Chinese")
        << "记事本 x" << QPoint(0, 0) << Qt::Key_Right << QPoint(4, 0);
    QTest::newRow("right at a line end goes to the next line")
        << "ab\ncd" << QPoint(2, 0) << Qt::Key_Right << QPoint(0, 1);
    QTest::newRow("left to the start of the word")
        << "one two" << QPoint(6, 0) << Qt::Key_Left << QPoint(4, 0);
    // Columns 3 to 5 are spaces, so Ctrl+Left from 6 passes over them and the word before to reach
    // column 0.
    QTest::newRow("left over spaces to the previous word")
        << "one   two" << QPoint(6, 0) << Qt::Key_Left << QPoint(0, 0);
    QTest::newRow("left at a line start goes to the previous line's end")
        << "ab\ncd" << QPoint(0, 1) << Qt::Key_Left << QPoint(2, 0);
}

void TestMemoEdit::wordMoves()
{
    QFETCH(QString, text);
    QFETCH(QPoint, cursor);
    QFETCH(Qt::Key, key);
    QFETCH(QPoint, expected);
    Window w;
    QVERIFY(w.showActive());
    w.memo->setPlainText(text);
    w.memo->setCursorPosition(cursor.y(), cursor.x());
    // The first pass moves without Shift and must leave no selection.
    QTest::keyClick(w.memo, key, Qt::ControlModifier);
    QCOMPARE(w.memo->cursorPosition(), expected);
    QVERIFY(!w.memo->hasSelection());
    w.memo->setCursorPosition(cursor.y(), cursor.x());
    QTest::keyClick(w.memo, key, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.memo->cursorPosition(), expected);
    // With Shift the same move selects from the old caret; every row moves the caret, so each one
    // expects a selection.
    QCOMPARE(w.memo->hasSelection(), expected != cursor);
}

void TestMemoEdit::shiftArrowsSelectAndClipboard()
{
    Window w;
    QVERIFY(w.showActive());
    w.memo->setPlainText(QStringLiteral("5\nnotepad\n10\ncalc"));
    w.memo->setCursorPosition(1, 3);
    QTest::keyClick(w.memo, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w.memo, Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY(w.memo->hasSelection());
    QCOMPARE(w.memo->selectedText(), QStringLiteral("epad\n1"));

    QTest::keyClick(w.memo, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("epad\n1"));
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("5\nnot0\ncalc"));
    QVERIFY(!w.memo->hasSelection());

    QTest::keyClick(w.memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("5\nnot0\ncalcepad\n1"));
    QCOMPARE(w.memo->cursorPosition(), QPoint(1, 3));

    // Shift+Home selects back to the line start; copy leaves the text alone.
    QTest::keyClick(w.memo, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(w.memo, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(w.memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("calcepad\n1"));
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("5\nnot0\ncalcepad\n1"));

    QTest::keyClick(w.memo, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.memo->selectedText(), w.memo->toPlainText());
    QTest::keyClick(w.memo, Qt::Key_Delete);
    QCOMPARE(w.memo->toPlainText(), QString());
}

void TestMemoEdit::pasteTurnsBreaksIntoLines()
{
    MemoEdit memo;
    memo.setPlainText(QStringLiteral("[]"));
    memo.setCursorPosition(0, 1);
    // The clipboard holds CRLF, a lone CR and LF; on paste each becomes a line break, unlike
    // setPlainText, which keeps a CR.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb\rc\nd"));
    memo.paste();
    QCOMPARE(memo.toPlainText(), QStringLiteral("[a\nb\nc\nd]"));
    QCOMPARE(memo.cursorPosition(), QPoint(1, 3));
}

void TestMemoEdit::undoRedo()
{
    Window w;
    QVERIFY(w.showActive());
    w.memo->setPlainText(QStringLiteral("ab\ncd"));
    w.memo->setCursorPosition(0, 2);
    QTest::keyClicks(w.memo, QStringLiteral("xyz"));
    QTest::keyClick(w.memo, Qt::Key_Delete); // joins the lines
    QTest::keyClick(w.memo, Qt::Key_Return);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("abxyz\ncd"));

    // Edits undo last first: the Return, then the joining Delete, then the typing.
    QTest::keyClick(w.memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("abxyzcd"));
    QCOMPARE(w.memo->cursorPosition(), QPoint(5, 0));
    QTest::keyClick(w.memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("abxyz\ncd"));
    // The three typed characters come back as one edit.
    QTest::keyClick(w.memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("ab\ncd"));
    QCOMPARE(w.memo->cursorPosition(), QPoint(2, 0));
    QVERIFY(!w.memo->isUndoAvailable());

    QTest::keyClick(w.memo, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("abxyz\ncd"));
    QTest::keyClick(w.memo, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(w.memo, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("abxyz\ncd"));
    QCOMPARE(w.memo->cursorPosition(), QPoint(0, 1));
    QVERIFY(!w.memo->isRedoAvailable());

    // Typing after a caret move starts a new edit; a new edit drops what could be redone.
    w.memo->setCursorPosition(0, 0);
    QTest::keyClicks(w.memo, QStringLiteral("1"));
    w.memo->setCursorPosition(0, 6);
    QTest::keyClicks(w.memo, QStringLiteral("2"));
    w.memo->undo();
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("1abxyz\ncd"));
    w.memo->undo();
    // The paste counts as a new edit and clears the redo that the second undo left.
    w.memo->paste();
    QVERIFY(!w.memo->isRedoAvailable());

    // Undoing a paste over a selection brings the selection back.
    w.memo->setPlainText(QStringLiteral("one\ntwo\nthree"));
    w.memo->setCursorPosition(0, 1);
    // Passing true keeps the anchor at (1,0) and extends the selection to (2,2), covering
    // "ne\ntwo\nth".
    w.memo->setCursorPosition(2, 2, true);
    QGuiApplication::clipboard()->setText(QStringLiteral("X"));
    w.memo->paste();
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("oXree"));
    w.memo->undo();
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("one\ntwo\nthree"));
    // Undo restores the selection that the paste replaced, not just the text.
    QCOMPARE(w.memo->selectedText(), QStringLiteral("ne\ntwo\nth"));
}

void TestMemoEdit::shortcutOverride_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // A default-constructed KeyboardModifiers holds no modifiers.
    const Qt::KeyboardModifiers none;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << "\r" << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << "\r" << true;
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << true;
    QTest::newRow("Shift+letter") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << "A" << true;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\b" << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "\x7f" << true;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << "" << true;
    QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << "" << true;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << "\x01" << true;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << "\x03" << true;
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << "\x16" << true;
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << "\x1a" << true;
    QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << "\x19" << true;
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << "\r" << true;
    QTest::newRow("Shift+Backspace")
        << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "\b" << true;
    QTest::newRow("Shift+Delete cuts")
        << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "\x7f" << true;
    QTest::newRow("Ctrl+Up scrolls")
        << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ControlModifier) << "" << true;
    QTest::newRow("Ctrl+Shift+End")
        << int(Qt::Key_End) << (Qt::ControlModifier | Qt::ShiftModifier) << "" << true;
    // Arrows with modifiers that no move of the editor's uses stay the window's too.
    QTest::newRow("Ctrl+Shift+Up")
        << int(Qt::Key_Up) << (Qt::ControlModifier | Qt::ShiftModifier) << "" << false;
    QTest::newRow("Ctrl+Page Down")
        << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::ControlModifier) << "" << false;
    // The window's own commands stay the window's.
    QTest::newRow("Ctrl+J") << int(Qt::Key_J) << Qt::KeyboardModifiers(Qt::ControlModifier) << "\n"
                            << false;
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << "\x04" << false;
    QTest::newRow("Alt+letter mnemonic")
        << int(Qt::Key_X) << Qt::KeyboardModifiers(Qt::AltModifier) << "x" << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << "" << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "\x1b" << false;
}

// The keys the editor claims ahead of the window's shortcuts are the keys it then handles: none
// is claimed and dropped, none handled that a shortcut of the window's would have taken.
void TestMemoEdit::shortcutOverride()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    MemoEdit memo;
    memo.setPlainText(QStringLiteral("ab\ncd"));
    memo.setCursorPosition(1, 1);
    // The text column holds what a real key event carries for that key, so the editor is tested on
    // events like those the platform sends.
    QKeyEvent event(QEvent::ShortcutOverride, key, modifiers, text);
    // Events are created accepted, so each is ignored first; an accepted flag afterwards can only
    // come from the editor.
    event.ignore();
    QApplication::sendEvent(&memo, &event);
    QCOMPARE(event.isAccepted(), accepted);
    // The same key as a press must be accepted exactly when the override was, so the editor claims
    // only keys it handles.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    press.ignore();
    QApplication::sendEvent(&memo, &press);
    QCOMPARE(press.isAccepted(), accepted);
}

// The window's Enter shortcut (its default button) does not fire while the editor has the
// focus, and does fire from another control.
void TestMemoEdit::enterStaysInTheEditor()
{
    Window w;
    // Return on the top-level widget stands for a dialog's default button.
    QShortcut shortcut(Qt::Key_Return, &w.top);
    QSignalSpy fired(&shortcut, &QShortcut::activated);
    QVERIFY(w.showActive());
    // The editor claims Return in its shortcut override, so the shortcut does not fire and the key
    // inserts a break.
    QTest::keyClick(w.memo, Qt::Key_Return);
    QCOMPARE(fired.size(), 0);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("\n"));

    // From the checkbox, which does not claim Return, the shortcut fires.
    w.other->setFocus();
    QTest::keyClick(w.other, Qt::Key_Return);
    QCOMPARE(fired.size(), 1);
}

void TestMemoEdit::disabledIgnoresInput()
{
    Window w;
    QVERIFY(w.showActive());
    w.memo->setPlainText(QStringLiteral("kept"));
    w.memo->setEnabled(false);
    QSignalSpy changed(w.memo, &MemoEdit::textChanged);
    QTest::keyClicks(w.memo, QStringLiteral("typed"));
    QTest::keyClick(w.memo, Qt::Key_Return);
    QTest::keyClick(w.memo, Qt::Key_Delete);
    // An empty preedit with a commit string, as an input method sends when it commits; it must be
    // dropped while disabled.
    QInputMethodEvent ime(QString(), {});
    ime.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(w.memo, &ime);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    w.memo->paste();
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(changed.size(), 0);
    QVERIFY(!w.memo->inputMethodQuery(Qt::ImEnabled).toBool());

    w.memo->setEnabled(true);
    // Disabling the widget took its focus, so it is set again before typing.
    w.memo->setFocus();
    QTest::keyClicks(w.memo, QStringLiteral("x"));
    // setPlainText left the caret at the start, so the typed "x" goes before "kept".
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("xkept"));
}

void TestMemoEdit::inputMethod()
{
    Window w;
    QVERIFY(w.showActive());
    w.memo->setPlainText(QStringLiteral("5\n"));
    w.memo->moveCursorToEnd();
    QVERIFY(w.memo->inputMethodQuery(Qt::ImEnabled).toBool());

    // Composing shows the preedit text but does not change the text yet.
    QInputMethodEvent compose(QStringLiteral("jishiben"), {});
    QApplication::sendEvent(w.memo, &compose);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("5\n"));
    QInputMethodEvent commit(QString(), {});
    commit.setCommitString(QStringLiteral("记事本"));
    QApplication::sendEvent(w.memo, &commit);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("5\n记事本"));
    // The position and surrounding text refer to the caret's line, not the whole text: column 3 of
    // "记事本".
    QCOMPARE(w.memo->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    QCOMPARE(w.memo->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("记事本"));
    const QRect caret = w.memo->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret rectangle handed to the input method lies inside the widget, where a candidate
    // window can be placed near it.
    QVERIFY(w.memo->rect().contains(caret));

    // A commit replaces the selection.
    w.memo->setCursorPosition(1, 1);
    w.memo->setCursorPosition(1, 3, true);
    QApplication::sendEvent(w.memo, &commit);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("5\n记记事本"));
}

void TestMemoEdit::mouse()
{
    Window w;
    QVERIFY(w.showActive());
    w.memo->setPlainText(QStringLiteral("5\nnotepad.exe\n10\ncalc"));
    w.memo->setCursorPosition(1, 3);
    // Pixel positions are taken from cursorRect with the caret placed at the wanted spots, so the
    // test does not depend on font metrics.
    const QPoint target = w.memo->cursorRect().center();
    w.memo->setCursorPosition(3, 4);
    w.memo->setCursorPosition(3, 2);
    const QPoint dragEnd = w.memo->cursorRect().center();
    w.memo->setCursorPosition(0, 0);

    QTest::mouseClick(w.memo->viewport(), Qt::LeftButton, {}, target);
    QCOMPARE(w.memo->cursorPosition(), QPoint(3, 1));
    QVERIFY(!w.memo->hasSelection());

    QTest::mousePress(w.memo->viewport(), Qt::LeftButton, {}, target);
    QTest::mouseMove(w.memo->viewport(), dragEnd);
    QTest::mouseRelease(w.memo->viewport(), Qt::LeftButton, {}, dragEnd);
    QCOMPARE(w.memo->selectedText(), QStringLiteral("epad.exe\n10\nca"));

    // A double click selects the word under the pointer, which stops at "." as Ctrl+arrow moves
    // do.
    QTest::mouseDClick(w.memo->viewport(), Qt::LeftButton, {}, target);
    QCOMPARE(w.memo->selectedText(), QStringLiteral("notepad"));
}

void TestMemoEdit::caretStaysInView()
{
    Window w;
    QVERIFY(w.showActive());
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QStringLiteral("%1 %2").arg(i).arg(QString(i % 7 ? 3 : 300, u'x'));
    w.memo->setPlainText(lines.join(u'\n'));
    const QRect view = w.memo->viewport()->rect();

    w.memo->moveCursorToEnd();
    // Moving to the end of 1000 lines scrolls the vertical bar past 900.
    QVERIFY(w.memo->verticalScrollBar()->value() > 900);
    QVERIFY(view.contains(w.memo->cursorRect()));

    w.memo->setCursorPosition(497, 200); // a long line: the view scrolls sideways
    QVERIFY(w.memo->horizontalScrollBar()->value() > 0);
    QVERIFY(view.contains(w.memo->cursorRect()));

    // Ctrl+Home resets both bars to 0.
    QTest::keyClick(w.memo, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(w.memo->verticalScrollBar()->value(), 0);
    QCOMPARE(w.memo->horizontalScrollBar()->value(), 0);
    QTest::keyClick(w.memo, Qt::Key_PageDown);
    QTest::keyClick(w.memo, Qt::Key_PageDown);
    QVERIFY(w.memo->cursorPosition().y() > 2);
    QVERIFY(view.contains(w.memo->cursorRect()));
}

void TestMemoEdit::tabStops()
{
    MemoEdit memo;
    memo.setPlainText(QStringLiteral("\tx\nab\tx\n\t\tx"));
    memo.setCursorPosition(0, 1);
    const int stop = memo.cursorRect().x();
    memo.setCursorPosition(1, 3);
    // A tab after "ab" ends at the same x as a tab at the line start, so tabs go to fixed stops
    // rather than adding a fixed width.
    QCOMPARE(memo.cursorRect().x(), stop);
    memo.setCursorPosition(0, 0);
    const int start = memo.cursorRect().x();
    // The first stop is at least four average character widths from the line start.
    QVERIFY(stop - start >= 4 * memo.fontMetrics().averageCharWidth());
    memo.setCursorPosition(2, 2);
    // Two tabs reach the second stop, twice as far from the line start as the first.
    QCOMPARE(memo.cursorRect().x() - start, 2 * (stop - start));
}

void TestMemoEdit::horizontalRange()
{
    Window w;
    QVERIFY(w.showActive());
    w.memo->setPlainText(QStringLiteral("1\nshort"));
    // When every line fits in the view, the horizontal bar has no range.
    QCOMPARE(w.memo->horizontalScrollBar()->maximum(), 0);

    QString text = QStringLiteral("1\n") + QString(2000, u'w') + QStringLiteral("\n2");
    w.memo->setPlainText(text);
    const int range = w.memo->horizontalScrollBar()->maximum();
    // A 2000-"w" line gives a range more than 1000 "w" widths, so the range follows the widest
    // line.
    QVERIFY(range > 1000 * w.memo->fontMetrics().horizontalAdvance(u'w'));

    // Lines wider than their length suggests widen the range once they are painted.
    QStringList lines(9, QString(100, u'i'));
    lines << QString(90, QChar(0x8BB0)); // 记, about twice as wide as i
    w.memo->setPlainText(lines.join(u'\n'));
    const int measured = w.memo->horizontalScrollBar()->maximum();
    w.memo->viewport()->repaint();
    // Painting measures the real width of the Chinese line, which exceeds that estimate, and the
    // range grows; QTRY_VERIFY polls because the update may arrive later.
    QTRY_VERIFY(w.memo->horizontalScrollBar()->maximum() > measured);

    // Typing past the widest line widens the range.
    w.memo->setPlainText(text);
    w.memo->moveCursorToEnd();
    QTest::keyClicks(w.memo, QString(100, u'w'));
    // The last line grows only to 101 characters, still narrower than the 2000-"w" line, so the
    // range stays the same.
    QCOMPARE(w.memo->horizontalScrollBar()->maximum(), range);
    w.memo->setCursorPosition(1, 2000);
    QTest::keyClicks(w.memo, QStringLiteral("wwww"));
    // Typing at the end of the widest line makes it wider still, and the range grows with it.
    QVERIFY(w.memo->horizontalScrollBar()->maximum() > range);
}

void TestMemoEdit::millionLines()
{
    QString text;
    text.reserve(32 * 1000 * 1000);
    // i advances twice per pass, so the loop runs 500000 times and adds two lines each time: an
    // even number below 60 and a path. With a break after every line, the text has 1000000 lines.
    for (int i = 0; i < 1000 * 1000; ++i) {
        text += QString::number(i % 60);
        text += u'\n';
        text += QStringLiteral("C:\\Program Files\\App\\x.exe");
        text += u'\n';
        ++i;
    }
    Window w;
    QVERIFY(w.showActive());
    QElapsedTimer timer;
    timer.start();
    w.memo->setPlainText(text);
    const qint64 load = timer.restart();
    w.memo->repaint();
    const qint64 paint = timer.restart();
    const QString back = w.memo->toPlainText();
    const qint64 save = timer.restart();
    w.memo->setCursorPosition(500 * 1000, 0);
    QTest::keyClicks(w.memo, QStringLiteral("x"));
    w.memo->repaint();
    const qint64 typeInTheMiddle = timer.restart();
    const QString edited = w.memo->toPlainText();
    const qint64 saveEdited = timer.restart();
    const int lines = w.memo->lineCount();
    const qint64 count = timer.restart();
    // The timings are printed but not compared, so the test passes however long each step takes.
    qDebug("1M lines: setPlainText %lld ms, paint %lld ms, toPlainText %lld ms, "
           "typing in line 500000 %lld ms, toPlainText after it %lld ms, lineCount %lld ms",
        load, paint, save, typeInTheMiddle, saveEdited, count);
    QCOMPARE(back, text);
    // The final break is not counted, so the count is exactly 1000000.
    QCOMPARE(lines, 1000 * 1000);
    qsizetype at = 0;
    for (int n = 0; n < 500 * 1000; ++n)
        at = text.indexOf(u'\n', at) + 1;
    text.insert(at, u'x');
    QCOMPARE(w.memo->line(500 * 1000), text.mid(at, text.indexOf(u'\n', at) - at));
    QCOMPARE(edited, text);
}

void TestMemoEdit::contextMenu()
{
    Window w;
    QVERIFY(w.showActive());
    w.memo->setPlainText(QStringLiteral("one two"));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(5, 5), w.memo->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.memo->viewport(), &event);
    // The menu is a child of the editor, so it can be found and checked while it is open.
    QMenu *menu = w.memo->findChild<QMenu *>();
    QVERIFY(menu);
    QStringList captions;
    QStringList enabled;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        captions << action->text();
        if (action->isEnabled())
            enabled << action->text();
    }
    QCOMPARE(captions,
        QStringList({ "撤销(&U)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除(&D)", "全选(&A)" }));
    // With no selection and nothing to undo, only paste (the clipboard holds text) and select all
    // are enabled.
    QCOMPARE(enabled, QStringList({ "粘贴(&P)", "全选(&A)" }));
    // The last action is select all; triggering it selects the whole text.
    menu->actions().constLast()->trigger();
    QCOMPARE(w.memo->selectedText(), QStringLiteral("one two"));
    menu->close();
}

void TestMemoEdit::accessibility()
{
    Window w;
    QVERIFY(w.showActive());
    const QString text = QStringLiteral("5\n记事本\n");
    w.memo->setPlainText(text);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w.memo);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().multiLine);
    QVERIFY(iface->state().focusable);
    QVERIFY(iface->state().focused);
    QCOMPARE(iface->text(QAccessible::Value), text);

    QAccessibleTextInterface *textIface = iface->textInterface();
    QVERIFY(textIface);
    // Offsets in the accessible text count UTF-16 units of the whole text, line breaks included:
    // "5\n记事本\n" has 6.
    QCOMPARE(textIface->characterCount(), int(text.size()));
    QCOMPARE(textIface->text(0, int(text.size())), text);
    // Offsets 2 to 5 cover the three Chinese characters after "5\n".
    QCOMPARE(textIface->text(2, 5), QStringLiteral("记事本"));

    w.memo->setCursorPosition(1, 1);
    QCOMPARE(textIface->cursorPosition(), 3);
    // Selection 0 set to offsets 1 to 4 covers the first break and "记事".
    textIface->setSelection(0, 1, 4);
    QCOMPARE(w.memo->selectedText(), QStringLiteral("\n记事"));
    int start = -1;
    int end = -1;
    textIface->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 4);
    QVERIFY(textIface->characterRect(2).isValid());

    QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
    QVERIFY(editable);
    editable->insertText(0, QStringLiteral("rem "));
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("rem 5\n记事本\n"));
    // "rem 5\n" is 6 units, so offsets 6 to 9 are "记事本", which becomes "calc".
    editable->replaceText(6, 9, QStringLiteral("calc"));
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("rem 5\ncalc\n"));
    // Removing offsets 0 to 4 drops the "rem " added above.
    editable->deleteText(0, 4);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("5\ncalc\n"));

    // Disabling the editor shows in the state the accessible interface reports.
    w.memo->setEnabled(false);
    QVERIFY(iface->state().disabled);
}

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot; the moc
// include is needed because TestMemoEdit is declared in this file.
QTEST_MAIN(TestMemoEdit)
#include "tst_memoedit.moc"
