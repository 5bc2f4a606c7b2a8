/*
 * A hand-drawn plain-text editor on a scroll area: the text, its lines and its undo history live
 * in m_text, and this class turns keys, mouse, input-method and focus events into edits and caret
 * moves on it. Edits, undo and redo all hand the MemoText::Change they produce to textEdited,
 * which places the caret, widens the scroll range, keeps the caret in view, tells accessibility
 * and emits textChanged; caret moves go through moveCursor, which does the same minus the edit.
 * Each line is laid out afresh with QTextLayout whenever it is measured, hit-tested or painted.
 * The vertical scroll bar counts lines, the horizontal one pixels up to m_maxLineWidth, which only
 * grows until a new text or font resets it.
 */
#include "app/memoedit.h"
#include "app/memoeditaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTimerEvent>
#include <array>
#include <climits>
#include <tuple>

namespace {

// Added left of the text in xOffset, and twice (with the caret's width) to the horizontal scroll
// range and the width ensureCursorVisible keeps the caret within.
constexpr int textMargin = 2; // between the frame and the text, in pixels
constexpr int caretWidth = 1;
// With an average character width of 7 pixels, tab stops fall every 56 pixels.
constexpr int tabColumns = 8; // tab stops every eight average characters
// Only this many lines, the longest by character count, are laid out to size the horizontal range
// when a text arrives or changes.
constexpr qsizetype measuredLongest = 8; // lines measured, by length, when a text arrives

// Pasted text may come with Windows or old Mac line breaks; both become '\n'.
QString normalizedBreaks(QString text)
{
    // The pairs go first: replacing lone '\r' first would turn "a\r\nb" into "a\n\nb", an extra
    // empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Text typed with this key, or empty: no text with Ctrl or Alt held, and no control characters.
QString typedText(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QString text = event->text();
    // Chords with Ctrl, Alt or Meta are left to the key table's other rows or to the window, even
    // when the platform reports a text for them.
    if (text.isEmpty() || (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QString();
    // Tab, Escape and Backspace report control characters, so they type nothing here; Tab then
    // leaves the key to focus handling.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return QString();
    return text;
}

} // namespace

MemoEdit::MemoEdit(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // The static initialiser runs once per process, so the accessibility factory is installed by
    // the first MemoEdit only.
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(memoEditAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleFactoryInstalled);

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without compression each key press arrives as its own event, so every typed character goes
    // through the key table and replace on its own.
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Sizes the scroll bars for the empty text the editor starts with.
    updateScrollBars();
}

MemoEdit::~MemoEdit() = default;

// ---- Text ---------------------------------------------------------------------------------

QString MemoEdit::toPlainText() const
{
    return m_text.text();
}

// Unlike edits this skips textEdited: accessibility gets one TextUpdated for the whole text rather
// than insert or remove events.
void MemoEdit::setPlainText(const QString &text)
{
    m_text.setText(text);
    m_cursor = m_anchor = Pos();
    m_desiredX = -1;
    m_preedit.clear();
    // Zeroed first, because measureLongestLines only ever raises the width; the old text's width
    // would otherwise stay in the scroll range.
    m_maxLineWidth = 0;
    measureLongestLines(0, m_text.lineCount());
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    restartCaret();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&event);
    }
    emit textChanged();
}

void MemoEdit::clear()
{
    setPlainText(QString());
}

int MemoEdit::lineCount() const
{
    // When the end position sits at column 0 the last line holds nothing, and it is left out of
    // the count.
    return int(m_text.lineCount() - (m_text.endPos().column == 0 ? 1 : 0));
}

QString MemoEdit::line(int index) const
{
    // An index outside the text gives an empty string rather than failing.
    return index >= 0 && index < m_text.lineCount() ? m_text.lineCopy(index) : QString();
}

void MemoEdit::replaceRange(Pos from, Pos to, const QString &text)
{
    replace(from, to, text, false);
}

void MemoEdit::replace(Pos from, Pos to, const QString &text, bool typing)
{
    // The current caret and anchor go along with the edit; when m_text yields no change, caret,
    // view and signals stay as they are.
    if (const auto change = m_text.replace(from, to, text, { m_cursor, m_anchor }, typing))
        textEdited(*change);
}

void MemoEdit::replaceSelection(const QString &text, bool typing)
{
    replace(selectionStart(), selectionEnd(), text, typing);
}

// What every change of the text does afterwards: the caret goes where the change says, the
// lines it touched may widen the text, the caret stays in view and the change is announced.
void MemoEdit::textEdited(const MemoText::Change &change)
{
    m_cursor = change.selection.cursor;
    m_anchor = change.selection.anchor;
    m_desiredX = -1;
    measureLongestLines(change.at.line, change.end.line - change.at.line + 1);
    updateScrollBars();
    ensureCursorVisible();
    restartCaret();
    viewport()->update();
    if (QAccessible::isActive()) {
        const int offset = int(m_text.offsetOf(change.at));
        // Pure insertion, pure removal and replacement each get their own accessibility event, at
        // the change's character offset in the whole text.
        if (change.removed.isEmpty()) {
            QAccessibleTextInsertEvent event(this, offset, change.inserted);
            QAccessible::updateAccessibility(&event);
        } else if (change.inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, offset, change.removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, offset, change.removed, change.inserted);
            QAccessible::updateAccessibility(&event);
        }
        notifyCursor();
    }
    emit textChanged();
}

void MemoEdit::insertPlainText(const QString &text)
{
    replaceSelection(text);
}

bool MemoEdit::hasSelection() const
{
    return m_cursor != m_anchor;
}

QString MemoEdit::selectedText() const
{
    return m_text.textInRange(selectionStart(), selectionEnd());
}

void MemoEdit::selectAll()
{
    // Anchor at the very start and the caret at the end, so the selection spans everything.
    m_anchor = Pos();
    moveCursor(m_text.endPos(), true);
}

void MemoEdit::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void MemoEdit::cut()
{
    // Copy alone works on a disabled editor; cut changes the text and so needs it enabled.
    if (!hasSelection() || !isEnabled())
        return;
    copy();
    deleteSelection();
}

void MemoEdit::paste()
{
    if (!isEnabled())
        return;
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard leaves the selection in place instead of deleting it.
    if (!text.isEmpty())
        replaceSelection(normalizedBreaks(text));
}

void MemoEdit::deleteSelection()
{
    if (hasSelection() && isEnabled())
        replaceSelection(QString());
}

void MemoEdit::undo()
{
    if (const auto change = m_text.undo())
        textEdited(*change);
}

void MemoEdit::redo()
{
    if (const auto change = m_text.redo())
        textEdited(*change);
}

// ---- Caret and selection ------------------------------------------------------------------

QPoint MemoEdit::cursorPosition() const
{
    return QPoint(int(m_cursor.column), int(m_cursor.line));
}

void MemoEdit::setCursorPosition(int line, int column, bool keepAnchor)
{
    moveCursor({ line, column }, keepAnchor);
}

void MemoEdit::moveCursorToEnd()
{
    moveCursor(m_text.endPos(), false);
}

void MemoEdit::moveCursor(Pos pos, bool keepAnchor)
{
    // Clamped first, so callers may pass lines or columns past the text's end.
    pos = m_text.clamped(pos);
    // Taken before the move, so collapsing a selection still sends a selection event.
    const bool hadSelection = hasSelection();
    m_cursor = pos;
    if (!keepAnchor)
        m_anchor = pos;
    m_text.endTyping();
    ensureCursorVisible();
    restartCaret();
    viewport()->update();
    if (QAccessible::isActive()) {
        notifyCursor();
        if (hadSelection || hasSelection()) {
            QAccessibleTextSelectionEvent event(
                this, int(m_text.offsetOf(selectionStart())), int(m_text.offsetOf(selectionEnd())));
            QAccessible::updateAccessibility(&event);
        }
    }
}

void MemoEdit::notifyCursor()
{
    QAccessibleTextCursorEvent event(this, int(m_text.offsetOf(m_cursor)));
    QAccessible::updateAccessibility(&event);
}

MemoEdit::Pos MemoEdit::moved(Pos from, Move move) const
{
    // Maps a pixel x back to a column on the target line, laid out without preedit, snapping
    // between characters.
    const auto column = [this](qsizetype line, int x) {
        QTextLayout layout;
        layoutLine(layout, line, false);
        return qsizetype(layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters));
    };
    switch (move) {
    case Move::Left:
        return m_text.previousChar(from);
    case Move::Right:
        return m_text.nextChar(from);
    case Move::WordLeft:
        return m_text.wordStart(from);
    case Move::WordRight:
        return m_text.wordEnd(from);
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const qsizetype step = (move == Move::Up || move == Move::Down) ? 1 : visibleLines();
        const qsizetype line = std::clamp<qsizetype>(
            from.line + ((move == Move::Up || move == Move::PageUp) ? -step : step), 0,
            m_text.lineCount() - 1);
        // A remembered x keeps the column steady across short lines: moving down from x=120 past a
        // shorter line returns to x=120 on the next long one.
        const int x = m_desiredX >= 0 ? m_desiredX : cursorX(from);
        return { line, column(line, x) };
    }
    case Move::Home:
        return { from.line, 0 };
    case Move::End:
        // End is the line's length in characters, the place after its last character.
        return { from.line, m_text.line(from.line).size() };
    case Move::DocumentStart:
        return Pos();
    case Move::DocumentEnd:
        return m_text.endPos();
    }
    return from;
}

// ---- Geometry -----------------------------------------------------------------------------

void MemoEdit::layoutLine(QTextLayout &layout, qsizetype line, bool withPreedit) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    // Tabs are measured in this layout, so a line's width and caret x include the tab stops.
    option.setTabStopDistance(fontMetrics().averageCharWidth() * tabColumns);
    if (withPreedit) {
        QString text = m_text.line(line);
        // Preedit text is shown inside the line at the caret but never enters m_text; it is
        // underlined to mark it.
        text.insert(m_cursor.column, m_preedit);
        layout.setText(text);
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        layout.setFormats({ { int(m_cursor.column), int(m_preedit.size()), underline } });
    } else {
        layout.setText(m_text.line(line));
    }
    layout.setFont(font());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    // A width no line reaches, so the single text line never breaks.
    textLine.setLineWidth(1e7);
    layout.endLayout();
}

int MemoEdit::lineHeight() const
{
    // At least 1, because visibleLines, positionAt and paintEvent divide by it.
    return std::max(1, fontMetrics().lineSpacing());
}

int MemoEdit::visibleLines() const
{
    // A partly shown last line is not counted: a 410-pixel viewport with 20-pixel lines gives 20;
    // never less than 1.
    return std::max(1, viewport()->height() / lineHeight());
}

qsizetype MemoEdit::firstVisibleLine() const
{
    // The vertical scroll bar's value is the index of the top line.
    return verticalScrollBar()->value();
}

int MemoEdit::xOffset() const
{
    // Text x plus this gives the viewport x; scrolling right makes it negative.
    return textMargin - horizontalScrollBar()->value();
}

int MemoEdit::cursorX(Pos pos) const
{
    QTextLayout layout;
    const bool preedit = !m_preedit.isEmpty() && pos == m_cursor;
    layoutLine(layout, pos.line, preedit);
    // With preedit shown, the caret sits inside the preedit at m_preeditCursor, past the caret's
    // column.
    const qsizetype column = pos.column + (preedit ? m_preeditCursor : 0);
    return int(layout.lineAt(0).cursorToX(int(column)));
}

QRect MemoEdit::cursorRect() const
{
    return cursorRect(m_cursor);
}

QRect MemoEdit::cursorRect(Pos at) const
{
    at = m_text.clamped(at);
    // Viewport-relative: a line above the top gives a negative y.
    const int y = int(at.line - firstVisibleLine()) * lineHeight();
    return QRect(cursorX(at) + xOffset(), y, caretWidth, lineHeight());
}

MemoText::Pos MemoEdit::positionAt(const QPoint &point) const
{
    const int y = point.y();
    // Rounds down for points above the viewport: with 20-pixel lines, y=-1 and y=-20 give the line
    // above the top, y=-21 the one above that; plain division would put y=-1 on the top line.
    qsizetype line = firstVisibleLine() + (y < 0 ? -1 - (-y - 1) / lineHeight() : y / lineHeight());
    line = std::clamp<qsizetype>(line, 0, m_text.lineCount() - 1);
    QTextLayout layout;
    layoutLine(layout, line, false);
    const int column
        = layout.lineAt(0).xToCursor(point.x() - xOffset(), QTextLine::CursorBetweenCharacters);
    return m_text.clamped({ line, column });
}

void MemoEdit::ensureCursorVisible()
{
    QScrollBar *vertical = verticalScrollBar();
    const qsizetype first = firstVisibleLine();
    const int lines = visibleLines();
    if (m_cursor.line < first)
        vertical->setValue(int(m_cursor.line));
    else if (m_cursor.line >= first + lines)
        vertical->setValue(int(m_cursor.line - lines + 1));

    // Like the classic editor, jump a quarter of the width rather than creep along.
    QScrollBar *horizontal = horizontalScrollBar();
    const int x = cursorX(m_cursor);
    // With a 400-pixel viewport this is 395 pixels.
    const int width = std::max(1, viewport()->width() - 2 * textMargin - caretWidth);
    // The range widens before the scroll bar is set, since a value past the old maximum would
    // otherwise be clamped short.
    if (x > m_maxLineWidth) {
        m_maxLineWidth = x;
        updateScrollBars();
    }
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, x - width / 4));
    else if (x > horizontal->value() + width)
        horizontal->setValue(x - width * 3 / 4);
}

void MemoEdit::updateScrollBars()
{
    // Clears the flag that keeps paintEvent from queueing more than one of these calls.
    m_scrollBarsPending = false;
    const int lines = visibleLines();
    QScrollBar *vertical = verticalScrollBar();
    // 100 lines with 20 visible give 0 to 80, so the last line can come to the bottom but no
    // further.
    vertical->setRange(0, std::max(0, int(m_text.lineCount()) - lines));
    vertical->setPageStep(lines);
    vertical->setSingleStep(1);

    QScrollBar *horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    // Enough room for the widest line plus both margins and the caret.
    horizontal->setRange(0, std::max(0, m_maxLineWidth + 2 * textMargin + caretWidth - width));
    horizontal->setPageStep(std::max(1, width));
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

// Measuring every line of a big text would take seconds, so only the longest few by length are
// measured here; lines wider than their length suggests (Chinese, tabs) widen the range when
// they are painted.
void MemoEdit::measureLongestLines(qsizetype first, qsizetype count)
{
    // Kept sorted longest first; (-1, -1) marks an empty slot, so any line, even an empty one, can
    // take it.
    std::array<std::pair<qsizetype, qsizetype>, measuredLongest> longest {}; // (length, line)
    longest.fill({ -1, -1 });
    const qsizetype end = std::min(first + count, m_text.lineCount());
    for (qsizetype i = first; i < end; ++i) {
        const qsizetype length = m_text.line(i).size();
        // Not longer than the shortest kept entry: a tie keeps the earlier line.
        if (length <= longest.back().first)
            continue;
        // Insertion into the sorted array: the first shorter entry and those after it shift down
        // one, dropping the last.
        auto at = std::find_if(longest.begin(), longest.end(),
            [length](const auto &entry) { return length > entry.first; });
        std::move_backward(at, longest.end() - 1, longest.end());
        *at = { length, i };
    }
    for (const auto &[length, line] : longest) {
        // Empty slots only follow filled ones, so the first marks the end.
        if (line < 0)
            break;
        QTextLayout layout;
        layoutLine(layout, line, false);
        // Only raises the width, never lowers it, even when the measured lines got shorter.
        m_maxLineWidth
            = std::max(m_maxLineWidth, int(std::ceil(layout.lineAt(0).naturalTextWidth())));
    }
}

void MemoEdit::restartCaret()
{
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The caret blinks at half the flash time, 500 ms for a 1000 ms flash; a flash time of 0 or no
    // focus keeps it steady and stops the timer.
    if (hasFocus() && isEnabled() && flash > 0)
        m_caretTimer.start(flash / 2, this);
    else
        m_caretTimer.stop();
}

// ---- Keys ---------------------------------------------------------------------------------

// One row of the key table: a key the editor takes and what it does with it. The same rows
// decide which keys the editor claims ahead of the window's shortcuts and what those keys do,
// so that no key is claimed and then dropped; a key that no row matches is the window's.
struct MemoEdit::KeyBinding
{
    enum class Command {
        SelectAll,
        Copy,
        Cut,
        Paste,
        Undo,
        Redo,
        NewLine,
        Type,
        Delete, // the selection, or from the caret to where step would take it
        Scroll, // a line up or down; the caret stays
        MoveCaret,
        SelectTo,
    };
    // The key: the platform's binding `standard`, or else exactly `key` (the keypad and
    // group-switch modifiers aside). A Type row takes any key that types text.
    QKeySequence::StandardKey standard;
    QKeyCombination key;
    Command command;
    Move step;

    // The Type check comes first, because the Type row's standard key is UnknownKey too and would
    // otherwise be read as an exact key.
    bool matches(const QKeyEvent *event) const
    {
        if (command == Command::Type)
            return !typedText(event).isEmpty();
        if (standard != QKeySequence::UnknownKey)
            return event->matches(standard);
        const Qt::KeyboardModifiers mods
            = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
        // Modifiers must match exactly: Shift+Return is not Return, so the table lists both; a
        // keypad Enter still matches Key_Enter.
        return QKeyCombination(mods, Qt::Key(event->key())) == key;
    }
};

// The first row that matches wins.
const MemoEdit::KeyBinding *MemoEdit::keyBindingFor(const QKeyEvent *event)
{
    using enum KeyBinding::Command;
    // The step defaults to Left for rows whose command ignores it.
    constexpr auto bound = [](QKeySequence::StandardKey standard, KeyBinding::Command command,
                               Move step = Move::Left) {
        return KeyBinding { standard, QKeyCombination(), command, step };
    };
    constexpr auto exactly
        = [](QKeyCombination key, KeyBinding::Command command, Move step = Move::Left) {
              return KeyBinding { QKeySequence::UnknownKey, key, command, step };
          };
    // The order matters only where a key matches more than one row; Ctrl+Y gives Redo wherever the
    // platform's Redo is another key.
    static constexpr KeyBinding table[] = {
        bound(QKeySequence::SelectAll, SelectAll),
        bound(QKeySequence::Copy, Copy),
        bound(QKeySequence::Cut, Cut),
        bound(QKeySequence::Paste, Paste),
        bound(QKeySequence::Undo, Undo),
        bound(QKeySequence::Redo, Redo),
        exactly(Qt::ControlModifier | Qt::Key_Y, Redo),
        bound(QKeySequence::DeleteStartOfWord, Delete, Move::WordLeft),
        bound(QKeySequence::DeleteEndOfWord, Delete, Move::WordRight),
        exactly(Qt::Key_Return, NewLine),
        exactly(Qt::ShiftModifier | Qt::Key_Return, NewLine),
        exactly(Qt::Key_Enter, NewLine),
        exactly(Qt::ShiftModifier | Qt::Key_Enter, NewLine),
        exactly(Qt::Key_Backspace, Delete, Move::Left),
        exactly(Qt::ShiftModifier | Qt::Key_Backspace, Delete, Move::Left),
        // Not QKeySequence::Delete: under X11 it also means Ctrl+D, which is the window's
        // "delete task" command.
        exactly(Qt::Key_Delete, Delete, Move::Right),
        bound(QKeySequence::UnknownKey, Type), // any key that types text
        exactly(Qt::ControlModifier | Qt::Key_Up, Scroll, Move::Up),
        exactly(Qt::ControlModifier | Qt::Key_Down, Scroll, Move::Down),
        bound(QKeySequence::MoveToNextChar, MoveCaret, Move::Right),
        bound(QKeySequence::SelectNextChar, SelectTo, Move::Right),
        bound(QKeySequence::MoveToPreviousChar, MoveCaret, Move::Left),
        bound(QKeySequence::SelectPreviousChar, SelectTo, Move::Left),
        bound(QKeySequence::MoveToNextWord, MoveCaret, Move::WordRight),
        bound(QKeySequence::SelectNextWord, SelectTo, Move::WordRight),
        bound(QKeySequence::MoveToPreviousWord, MoveCaret, Move::WordLeft),
        bound(QKeySequence::SelectPreviousWord, SelectTo, Move::WordLeft),
        bound(QKeySequence::MoveToNextLine, MoveCaret, Move::Down),
        bound(QKeySequence::SelectNextLine, SelectTo, Move::Down),
        bound(QKeySequence::MoveToPreviousLine, MoveCaret, Move::Up),
        bound(QKeySequence::SelectPreviousLine, SelectTo, Move::Up),
        bound(QKeySequence::MoveToNextPage, MoveCaret, Move::PageDown),
        bound(QKeySequence::SelectNextPage, SelectTo, Move::PageDown),
        bound(QKeySequence::MoveToPreviousPage, MoveCaret, Move::PageUp),
        bound(QKeySequence::SelectPreviousPage, SelectTo, Move::PageUp),
        bound(QKeySequence::MoveToStartOfLine, MoveCaret, Move::Home),
        bound(QKeySequence::SelectStartOfLine, SelectTo, Move::Home),
        bound(QKeySequence::MoveToEndOfLine, MoveCaret, Move::End),
        bound(QKeySequence::SelectEndOfLine, SelectTo, Move::End),
        bound(QKeySequence::MoveToStartOfDocument, MoveCaret, Move::DocumentStart),
        bound(QKeySequence::SelectStartOfDocument, SelectTo, Move::DocumentStart),
        bound(QKeySequence::MoveToEndOfDocument, MoveCaret, Move::DocumentEnd),
        bound(QKeySequence::SelectEndOfDocument, SelectTo, Move::DocumentEnd),
    };
    // No match means the editor neither claims the key in event nor handles it in keyPressEvent.
    for (const KeyBinding &binding : table)
        if (binding.matches(event))
            return &binding;
    return nullptr;
}

void MemoEdit::runKey(const KeyBinding &binding, const QKeyEvent *event)
{
    using enum KeyBinding::Command;
    switch (binding.command) {
    case SelectAll:
        selectAll();
        break;
    case Copy:
        copy();
        break;
    case Cut:
        cut();
        break;
    case Paste:
        paste();
        break;
    case Undo:
        undo();
        break;
    case Redo:
        redo();
        break;
    case NewLine:
        replaceSelection(QStringLiteral("\n"));
        break;
    case Type:
        // Passed as typing, unlike NewLine or paste, so the text can tell typed text from other
        // edits.
        replaceSelection(typedText(event), true);
        break;
    case Delete:
        // With a selection, Backspace and Delete remove just it; otherwise the text from the caret
        // to where the row's step leads, such as the previous word for DeleteStartOfWord.
        if (hasSelection())
            deleteSelection();
        else
            replace(m_cursor, moved(m_cursor, binding.step), QString(), false);
        break;
    case Scroll:
        // Moves the view one line; the caret may go out of view.
        verticalScrollBar()->triggerAction(binding.step == Move::Up
                ? QAbstractSlider::SliderSingleStepSub
                : QAbstractSlider::SliderSingleStepAdd);
        break;
    case MoveCaret:
    case SelectTo:
        stepCursor(binding.step, binding.command == SelectTo);
        break;
    }
}

void MemoEdit::stepCursor(Move step, bool select)
{
    Pos target;
    // A plain Left or Right with a selection only collapses it to that end, whichever end the
    // caret was at.
    if (hasSelection() && !select && step == Move::Left)
        target = selectionStart(); // an arrow first collapses the selection
    else if (hasSelection() && !select && step == Move::Right)
        target = selectionEnd();
    else
        target = moved(m_cursor, step);
    const bool vertical
        = step == Move::Up || step == Move::Down || step == Move::PageUp || step == Move::PageDown;
    // Read before the move, while m_cursor is still the starting place; horizontal steps forget
    // the remembered x.
    const int desiredX = vertical ? (m_desiredX >= 0 ? m_desiredX : cursorX(m_cursor)) : -1;
    if (step == Move::PageUp || step == Move::PageDown) {
        const int delta = step == Move::PageUp ? -visibleLines() : visibleLines();
        // The page scrolls too, so the caret keeps its place on screen instead of landing on the
        // bottom or top edge.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + delta);
    }
    moveCursor(target, select);
    // Set after moveCursor, which leaves m_desiredX alone, so the next vertical step uses it.
    m_desiredX = desiredX;
}

// ---- Events -------------------------------------------------------------------------------

bool MemoEdit::event(QEvent *event)
{
    // Keys the editor uses itself win over the window's shortcuts: above all Enter, which would
    // otherwise press the window's default button.
    if (event->type() == QEvent::ShortcutOverride && isEnabled()
        && keyBindingFor(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a
        // shortcut.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    // A disabled editor takes no keys, so they go to the window.
    const KeyBinding *binding = isEnabled() ? keyBindingFor(event) : nullptr;
    if (!binding) {
        event->ignore();
        return;
    }
    runKey(*binding, event);
    event->accept();
}

void MemoEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    const QString commit = event->commitString();
    // Preedit starting over a selection first removes it, so the composed text replaces what was
    // selected.
    if (hasSelection() && (!commit.isEmpty() || !event->preeditString().isEmpty())) {
        replaceSelection(commit, true);
    } else if (!commit.isEmpty() || event->replacementLength() > 0) {
        const qsizetype lineSize = m_text.line(m_cursor.line).size();
        // The replacement is relative to the caret and kept within its line: caret at column 5,
        // start -2 and length 2 replace columns 3 to 5 with the commit.
        const qsizetype from
            = std::clamp<qsizetype>(m_cursor.column + event->replacementStart(), 0, lineSize);
        const qsizetype to = std::clamp<qsizetype>(from + event->replacementLength(), 0, lineSize);
        replace({ m_cursor.line, from }, { m_cursor.line, to }, commit, true);
    }
    // The preedit is held outside the text and drawn by layoutLine at the caret; by default its
    // own caret is at its end.
    m_preedit = event->preeditString();
    m_preeditCursor = m_preedit.size();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = std::clamp<qsizetype>(attribute.start, 0, m_preedit.size());
    }
    ensureCursorVisible();
    restartCaret();
    viewport()->update();
    event->accept();
}

QVariant MemoEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
        // In widget coordinates, which the viewport's offset converts to.
        return cursorRect().translated(viewport()->geometry().topLeft());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_cursor.column);
    case Qt::ImAnchorPosition:
        // The input method sees only the caret's line, so an anchor on another line is reported as
        // that line's start or end.
        if (m_anchor.line == m_cursor.line)
            return int(m_anchor.column);
        return m_anchor < m_cursor ? 0 : int(m_text.line(m_cursor.line).size());
    case Qt::ImSurroundingText:
        return m_text.lineCopy(m_cursor.line);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImTextBeforeCursor:
        return QStringView(m_text.line(m_cursor.line)).left(m_cursor.column).toString();
    case Qt::ImTextAfterCursor:
        return QStringView(m_text.line(m_cursor.line)).mid(m_cursor.column).toString();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void MemoEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Pos pos = positionAt(event->position().toPoint());
    m_mouseSelecting = true;
    m_wordSelecting = false;
    // Shift-click keeps the anchor and extends the selection.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    moveCursor(pos, extend);
    // A click forgets the remembered column for vertical moves.
    m_desiredX = -1;
    event->accept();
}

void MemoEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_mouseSelecting || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const Pos pos = positionAt(event->position().toPoint());
    // The double-clicked word stays selected whichever way the drag goes.
    if (m_wordSelecting) {
        // After a double-click, dragging selects whole words.
        if (pos < m_wordAnchorStart) {
            m_anchor = m_wordAnchorEnd;
            moveCursor(pos, true);
        } else {
            m_anchor = m_wordAnchorStart;
            moveCursor(std::max(pos, m_wordAnchorEnd), true);
        }
    } else {
        moveCursor(pos, true);
    }
    event->accept();
}

void MemoEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_mouseSelecting = false;
        // On systems with a primary selection, a mouse selection also goes there.
        if (hasSelection() && QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void MemoEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const Pos pos = positionAt(event->position().toPoint());
    // The word under the point becomes the selection and the fixed part of any drag that follows.
    std::tie(m_wordAnchorStart, m_wordAnchorEnd) = m_text.wordAt(pos);
    m_anchor = m_wordAnchorStart;
    moveCursor(m_wordAnchorEnd, true);
    m_mouseSelecting = true;
    m_wordSelecting = true;
    event->accept();
}

QMenu *MemoEdit::createContextMenu()
{
    auto *menu = new QMenu(this);
    const bool enabled = isEnabled();
    QAction *action = menu->addAction(QStringLiteral("撤销(&U)"), this, &MemoEdit::undo);
    action->setEnabled(enabled && isUndoAvailable());
    menu->addSeparator();
    action = menu->addAction(QStringLiteral("剪切(&T)"), this, &MemoEdit::cut);
    action->setEnabled(enabled && hasSelection());
    action = menu->addAction(QStringLiteral("复制(&C)"), this, &MemoEdit::copy);
    // Copy needs no enabled editor, since it leaves the text alone.
    action->setEnabled(hasSelection());
    action = menu->addAction(QStringLiteral("粘贴(&P)"), this, &MemoEdit::paste);
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    action->setEnabled(enabled && clip && clip->hasText());
    action = menu->addAction(QStringLiteral("删除(&D)"), this, &MemoEdit::deleteSelection);
    action->setEnabled(enabled && hasSelection());
    menu->addSeparator();
    action = menu->addAction(QStringLiteral("全选(&A)"), this, &MemoEdit::selectAll);
    // Select all is offered whenever there is text, even in a disabled editor.
    action->setEnabled(!m_text.isEmpty());
    return menu;
}

void MemoEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    // The menu deletes itself once closed, so nothing else owns it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void MemoEdit::focusInEvent(QFocusEvent *event)
{
    restartCaret();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void MemoEdit::focusOutEvent(QFocusEvent *event)
{
    m_caretTimer.stop();
    m_caretShown = false;
    // A drag stops when focus goes, even if the button is still held.
    m_mouseSelecting = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void MemoEdit::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        // Every width depends on the font, so they are measured again from zero.
        m_maxLineWidth = 0;
        measureLongestLines(0, m_text.lineCount());
        updateScrollBars();
        viewport()->update();
        break;
    case QEvent::EnabledChange:
        if (!isEnabled())
            m_preedit.clear();
        restartCaret();
        viewport()->update();
        break;
    case QEvent::PaletteChange:
    case QEvent::ActivationChange:
        viewport()->update();
        break;
    default:
        break;
    }
    QAbstractScrollArea::changeEvent(event);
}

void MemoEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_caretTimer.timerId()) {
        m_caretShown = !m_caretShown;
        // Repaints only the caret's rectangle, widened by a pixel on each side.
        viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void MemoEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Visible lines and width change with the viewport, and with them both scroll ranges.
    updateScrollBars();
}

void MemoEdit::scrollContentsBy(int, int)
{
    // Positions are computed from the scroll values in each paint, so the whole viewport is
    // repainted rather than scrolled.
    viewport()->update();
}

void MemoEdit::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // Text and selection colours follow whether the editor is disabled, focused or not.
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
        : hasFocus()                                ? QPalette::Active
                                                    : QPalette::Inactive;
    const QPalette &pal = palette();
    painter.setPen(pal.color(group, QPalette::Text));

    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    const qsizetype first = firstVisibleLine();
    const QRect area = event->rect();
    const qsizetype from = first + std::max(0, area.top()) / height;
    const qsizetype to = std::min(m_text.lineCount() - 1, first + area.bottom() / height);
    const int x = xOffset();
    const Pos selStart = selectionStart();
    const Pos selEnd = selectionEnd();
    const bool selecting = hasSelection();
    QTextCharFormat selectedFormat;
    selectedFormat.setBackground(pal.brush(group, QPalette::Highlight));
    selectedFormat.setForeground(pal.brush(group, QPalette::HighlightedText));
    const int breakWidth = fontMetrics().horizontalAdvance(u' ');

    bool widened = false;
    for (qsizetype line = from; line <= to; ++line) {
        const bool preedit = line == m_cursor.line && !m_preedit.isEmpty();
        QTextLayout layout;
        layoutLine(layout, line, preedit);
        const QTextLine textLine = layout.lineAt(0);
        const int top = int(line - first) * height;
        // Every line shares one baseline, whatever fallback font its characters need.
        const QPointF origin(x, top + ascent - textLine.ascent());

        QList<QTextLayout::FormatRange> selections;
        const qsizetype size = m_text.line(line).size();
        if (selecting && selStart.line <= line && line <= selEnd.line) {
            const qsizetype start = selStart.line == line ? selStart.column : 0;
            const qsizetype end = selEnd.line == line ? selEnd.column : size;
            if (end > start)
                selections.append({ int(start), int(end - start), selectedFormat });
        }
        layout.draw(&painter, origin, selections);
        const int width = int(std::ceil(textLine.naturalTextWidth()));
        // A selection going on to the next line also marks the line break, as a space-wide block
        // after the text.
        if (selecting && selStart.line <= line && line < selEnd.line) // the line break is selected
            painter.fillRect(
                x + width, top, breakWidth, height, pal.brush(group, QPalette::Highlight));
        // Preedit lines are left out, since their extra text is not part of the text.
        if (!preedit && width > m_maxLineWidth) {
            m_maxLineWidth = width;
            widened = true;
        }
        // The caret shows only in a focused, enabled editor, in its on phase.
        if (line == m_cursor.line && m_caretShown && hasFocus() && isEnabled()) {
            const qsizetype column = m_cursor.column + (preedit ? m_preeditCursor : 0);
            const QRectF caret(textLine.cursorToX(int(column)) + x, top, caretWidth, height);
            painter.fillRect(caret, pal.brush(group, QPalette::Text));
        }
    }
    // The scroll range follows lines found wider than measured, after this paint.
    if (widened && !m_scrollBarsPending) {
        // Queued to run after this paint; the flag keeps several paints from queueing more than
        // one call.
        m_scrollBarsPending = true;
        QMetaObject::invokeMethod(this, &MemoEdit::updateScrollBars, Qt::QueuedConnection);
    }
}
