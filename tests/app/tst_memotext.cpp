/*
 * Tests how MemoText edits text and keeps its undo history. Each data row gives a starting text
 * and a list of Steps built by the helpers below. It also gives the expected text and the number
 * of steps undo should see. edits() applies the steps and checks each reported Change against a
 * plain shadow string through follow(). It then undoes everything and redoes everything, checking
 * the counts, the texts and the selections given back.
 */
#include "app/memotext.h"

#include <QTest>

// One step of an edit sequence: replace [from, to) by text, or undo the last edit.
struct Step
{
    MemoText::Pos from;
    MemoText::Pos to;
    QString text;
    // Marks the edit as typed, so the history may join it to typing just before it.
    bool typing = false;
    // When set, edits() calls undo and ignores every other field.
    bool undo = false;
};
using Steps = QList<Step>;

static Step insert(qsizetype line, qsizetype column, const QString &text)
{
    // Both ends are the same place, so nothing is removed.
    return { { line, column }, { line, column }, text };
}

static Step typed(qsizetype line, qsizetype column, const QString &text)
{
    // The fourth initializer sets typing; undo stays false.
    return { { line, column }, { line, column }, text, true };
}

static Step replace(qsizetype fromLine, qsizetype fromColumn, qsizetype toLine, qsizetype toColumn,
    const QString &text = QString())
{
    return { { fromLine, fromColumn }, { toLine, toColumn }, text };
}

static Step undo()
{
    // Only the undo flag matters, since edits() checks it before reading any place.
    return { {}, {}, {}, false, true };
}

// Keeps a plain string in step with the text through the change it reports: what it says was
// removed stood there, and what it says was inserted ends where it says.
static void follow(QString &shadow, const MemoText &text, const MemoText::Change &change)
{
    // The offset is taken after the edit, which is sound because text before the change's start is
    // left unchanged.
    const qsizetype at = text.offsetOf(change.at);
    QCOMPARE(shadow.mid(at, change.removed.size()), change.removed);
    shadow.replace(at, change.removed.size(), change.inserted);
    // The end must sit right behind the inserted text: inserting "abc" at offset 0 puts the end at
    // offset 3.
    QCOMPARE(text.offsetOf(change.end), at + change.inserted.size());
    QCOMPARE(text.text(), shadow);
}

class TestMemoText : public QObject
{
    Q_OBJECT

private slots:
    void edits_data();
    void edits();
};

void TestMemoText::edits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("undoSteps"); // the edits undo sees, typing joined

    QTest::newRow("insert into the empty text")
        << "" << Steps { insert(0, 0, "abc") } << "abc" << 1;
    QTest::newRow("a line break splits the line")
        << "abcd" << Steps { insert(0, 2, "\n") } << "ab\ncd" << 1;
    QTest::newRow("lines inserted inside a line")
        << "[]" << Steps { insert(0, 1, "a\nb\n\nc") } << "[a\nb\n\nc]" << 1;
    QTest::newRow("a line break at the end makes a line to type into")
        << "a" << Steps { insert(0, 1, "\n"), insert(1, 0, "b") } << "a\nb" << 2;
    QTest::newRow("remove inside a line") << "abcd" << Steps { replace(0, 1, 0, 3) } << "ad" << 1;
    QTest::newRow("remove a line break")
        << "ab\ncd" << Steps { replace(0, 2, 1, 0) } << "abcd" << 1;
    QTest::newRow("remove across lines joins the ends")
        << "ab\ncd\nef" << Steps { replace(0, 1, 2, 1) } << "af" << 1;
    QTest::newRow("replace across lines by lines")
        << "one\ntwo\nthree" << Steps { replace(0, 1, 2, 2, "X\nY") } << "oX\nYree" << 1;
    QTest::newRow("ends in either order")
        << "abcd" << Steps { replace(0, 3, 0, 1, "x") } << "axd" << 1;
    QTest::newRow("places past the end are clamped")
        << "ab\ncd" << Steps { replace(0, 9, 7, 7, "!") } << "ab!" << 1;
    QTest::newRow("a lone CR is a character of its line")
        << "a\rb" << Steps { replace(0, 1, 0, 2), insert(0, 2, "\r") } << "ab\r" << 2;
    QTest::newRow("surrogate pairs and Chinese")
        << QStringLiteral("记😀") << Steps { insert(0, 1, QStringLiteral("事本\n")) }
        << QStringLiteral("记事本\n😀") << 1;
    QTest::newRow("an edit that changes nothing is not recorded")
        << "ab" << Steps { insert(0, 1, ""), replace(0, 2, 0, 2) } << "ab" << 0;

    QTest::newRow("typing on joins one edit")
        << "ab" << Steps { typed(0, 2, "x"), typed(0, 3, "y"), typed(0, 4, "z") } << "abxyz" << 1;
    QTest::newRow("typing elsewhere starts an edit")
        << "ab" << Steps { typed(0, 0, "x"), typed(0, 3, "y") } << "xaby" << 2;
    QTest::newRow("a typed line break is an edit of its own")
        << "" << Steps { typed(0, 0, "a"), typed(0, 1, "\n"), typed(1, 0, "b") } << "a\nb" << 3;
    // After "axbc", replacing [2,3) removes a character, so it does not join the typed x.
    QTest::newRow("typing over a selection right behind typing starts an edit")
        << "abc" << Steps { typed(0, 1, "x"), { { 0, 2 }, { 0, 3 }, "y", true } } << "axyc" << 2;

    QTest::newRow("an edit after an undo drops the redo")
        << "ab" << Steps { insert(0, 2, "x"), undo(), insert(0, 0, "y") } << "yab" << 1;
    // "abx", then "yabx" as a second edit; the undo gives "abx" back, and z typed right behind x
    // still becomes its own edit.
    QTest::newRow("typing after an undo does not join the typing before it")
        << "ab" << Steps { typed(0, 2, "x"), typed(0, 0, "y"), undo(), typed(0, 3, "z") } << "abxz"
        << 2;
    QTest::newRow("undo with nothing to undo") << "ab" << Steps { undo() } << "ab" << 0;
}

// Every edit, undo and redo reports what it did, and undo and redo take the text back and forth
// between its state before the edits and after them.
void TestMemoText::edits()
{
    QFETCH(QString, before);
    QFETCH(Steps, steps);
    QFETCH(QString, after);
    QFETCH(int, undoSteps);

    MemoText text;
    text.setText(before);
    QString shadow = before;
    // Holds the selection given with the first recorded edit; the last undo must bring it back.
    std::optional<MemoText::Selection> firstBefore;
    for (const Step &step : steps) {
        std::optional<MemoText::Change> change;
        if (step.undo) {
            change = text.undo();
            if (!text.isUndoAvailable())
                firstBefore.reset();
        } else {
            // Clamping keeps the selection valid for rows whose places lie past the end.
            const MemoText::Selection selection { text.clamped(step.to), text.clamped(step.from) };
            change = text.replace(step.from, step.to, step.text, selection, step.typing);
            // An edit that changes nothing returns no Change and is not counted.
            if (change && !firstBefore)
                firstBefore = selection;
        }
        if (change)
            follow(shadow, text, *change);
        // A failed QCOMPARE inside follow() returns only from follow(), so the test stops here.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(text.text(), after);

    // Undoing everything, then redoing everything; the last undo brings back the selection
    // before the first edit, and every redo puts the caret behind its edit.
    for (const bool undoing : { true, false }) {
        int count = 0;
        // Runs until undo or redo has nothing left; count is then compared with undoSteps.
        while (const auto change = undoing ? text.undo() : text.redo()) {
            follow(shadow, text, *change);
            if (QTest::currentTestFailed())
                return;
            ++count;
            // Only the last undo is checked for the selection, while every redo is checked.
            if (undoing && text.isUndoAvailable())
                continue;
            QVERIFY(firstBefore);
            const MemoText::Selection expected
                = undoing ? *firstBefore : MemoText::Selection { change->end, change->end };
            QCOMPARE(change->selection.cursor, expected.cursor);
            QCOMPARE(change->selection.anchor, expected.anchor);
        }
        QCOMPARE(count, undoSteps);
        QCOMPARE(text.text(), undoing ? before : after);
    }
    // After redoing everything, undo is available exactly when the row recorded an edit.
    QVERIFY(text.isUndoAvailable() == (undoSteps > 0));
}

QTEST_APPLESS_MAIN(TestMemoText)
#include "tst_memotext.moc"
