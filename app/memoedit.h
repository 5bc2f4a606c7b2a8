#pragma once

#include "app/memotext.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>

class QMenu;
class QTextLayout;

// A multi-line plain-text editor in the manner of the classic Windows one: no word wrap, both
// scroll bars, tab stops, a blinking caret, keyboard and mouse selection, the clipboard, undo
// and a context menu. The text is kept as a list of lines (MemoText) and only the lines in view
// are laid out, so a text of a million lines loads, saves and scrolls at once.
//
// Lines end at '\n' only; every other character, a lone '\r' among them, is part of its line.
class MemoEdit : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit MemoEdit(QWidget *parent = nullptr);
    ~MemoEdit() override;

    // The lines joined by '\n'; a text that ended with a line break still does.
    QString toPlainText() const;
    // Replaces the whole text; the caret goes to the start, the selection and the undo history
    // are dropped.
    void setPlainText(const QString &text);
    void clear();

    // The number of lines, not counting an empty last line after a final line break: "" has 0,
    // "5" has 1, "5\nx\n" has 2, "5\nx\n\n" has 3.
    int lineCount() const;
    // Line index without its break; empty for an index out of range.
    QString line(int index) const;

    // The caret: x is the column (in UTF-16 units), y the line, both from 0.
    QPoint cursorPosition() const;
    // Places the caret, clamped to the text; keepAnchor extends the selection to it.
    void setCursorPosition(int line, int column, bool keepAnchor = false);
    void moveCursorToEnd();
    // The caret's rectangle in viewport coordinates.
    QRect cursorRect() const;

    bool hasSelection() const;
    // The selected text, lines joined by '\n'.
    QString selectedText() const;
    // Replaces the selection (or inserts at the caret) as one undoable edit.
    void insertPlainText(const QString &text);

    bool isUndoAvailable() const { return m_text.isUndoAvailable(); }
    bool isRedoAvailable() const { return m_text.isRedoAvailable(); }

    // The editor in places of its text (MemoText::Pos), as assistive tools work with it.
    // The text itself, to read: places, offsets and ranges.
    const MemoText &document() const { return m_text; }
    // Replaces [from, to) (in either order) by text as one undoable edit; the caret goes behind
    // it.
    void replaceRange(MemoText::Pos from, MemoText::Pos to, const QString &text);
    // The ends of the selection in the order of the text; both are the caret when nothing is
    // selected.
    MemoText::Pos selectionStart() const { return std::min(m_cursor, m_anchor); }
    MemoText::Pos selectionEnd() const { return std::max(m_cursor, m_anchor); }
    // The caret's rectangle, were it at `at`, in viewport coordinates.
    QRect cursorRect(MemoText::Pos at) const;
    // The place nearest to a point in viewport coordinates.
    MemoText::Pos positionAt(const QPoint &point) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void selectAll();
    void copy() const;
    void cut();
    void paste();
    // Deletes the selection.
    void deleteSelection();
    void undo();
    void redo();

signals:
    void textChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    using Pos = MemoText::Pos;
    enum class Move {
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        PageUp,
        PageDown,
        Home,
        End,
        DocumentStart,
        DocumentEnd
    };
    struct KeyBinding;
    static const KeyBinding *keyBindingFor(const QKeyEvent *event);
    void runKey(const KeyBinding &binding, const QKeyEvent *event);
    void stepCursor(Move step, bool select);

    // An edit made by the user or the program: replaces [from, to) by text, records it for
    // undo, moves the caret behind it and announces it.
    void replace(Pos from, Pos to, const QString &text, bool typing);
    void replaceSelection(const QString &text, bool typing = false);
    void textEdited(const MemoText::Change &change);

    void moveCursor(Pos pos, bool keepAnchor);
    Pos moved(Pos from, Move move) const;

    void layoutLine(QTextLayout &layout, qsizetype line, bool withPreedit) const;
    int lineHeight() const;
    int visibleLines() const;
    int cursorX(Pos pos) const; // in content coordinates (no scrolling)
    qsizetype firstVisibleLine() const;
    int xOffset() const; // content x to viewport x
    void ensureCursorVisible();
    void updateScrollBars();
    void measureLongestLines(qsizetype first, qsizetype count);
    void restartCaret();
    QMenu *createContextMenu();
    void notifyCursor();

    MemoText m_text;
    Pos m_cursor;
    Pos m_anchor;
    int m_desiredX = -1; // kept while moving up and down
    int m_maxLineWidth = 0; // of the lines measured so far
    bool m_scrollBarsPending = false;
    QString m_preedit;
    qsizetype m_preeditCursor = 0;
    bool m_caretShown = false;
    QBasicTimer m_caretTimer;
    bool m_mouseSelecting = false;
    bool m_wordSelecting = false;
    Pos m_wordAnchorStart;
    Pos m_wordAnchorEnd;
};
