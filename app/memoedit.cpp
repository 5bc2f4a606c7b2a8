#include "app/memoedit.h"

#include <QAccessible>
#include <QAccessibleWidget>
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
#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr int textMargin = 2; // between the frame and the text, in pixels
constexpr int caretWidth = 1;
constexpr int tabColumns = 8; // tab stops every eight average characters
constexpr qsizetype measuredLongest = 8; // lines measured, by length, when a text arrives

// Characters that make up a word for word moves and double-clicks; a run of Chinese is one
// word, like a run of Latin letters.
enum class CharClass { Space, Word, Other };

CharClass classOf(QChar c)
{
    if (c.isSpace())
        return CharClass::Space;
    if (c.isLetterOrNumber() || c == u'_' || c.isMark())
        return CharClass::Word;
    return CharClass::Other;
}

// Pasted text may come with Windows or old Mac line breaks; both become '\n'.
QString normalizedBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Text typed with this key, or empty: no text with Ctrl or Alt held, and no control characters.
QString typedText(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QString text = event->text();
    if (text.isEmpty() || (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QString();
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return QString();
    return text;
}

} // namespace

// ---- Accessibility: an editable multi-line text ------------------------------------------

class MemoEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit MemoEditAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::EditableText)
    { }

    MemoEdit *memo() const { return static_cast<MemoEdit *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return memo()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        MemoEdit *m = memo();
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (m->isEnabled())
            m->replaceRange({}, m->endPos(), text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = true;
        s.selectableText = true;
        return s;
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !memo()->hasSelection())
            return;
        *startOffset = int(memo()->offsetOf(memo()->selectionStart()));
        *endOffset = int(memo()->offsetOf(memo()->selectionEnd()));
    }
    int selectionCount() const override { return memo()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            memo()->moveCursor(memo()->m_cursor, false);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        MemoEdit *m = memo();
        m->moveCursor(m->posOfOffset(startOffset), false);
        m->moveCursor(m->posOfOffset(endOffset), true);
    }
    int cursorPosition() const override { return int(memo()->offsetOf(memo()->m_cursor)); }
    void setCursorPosition(int position) override
    {
        memo()->moveCursor(memo()->posOfOffset(position), false);
    }
    QString text(int startOffset, int endOffset) const override
    {
        const MemoEdit *m = memo();
        return m->textInRange(m->posOfOffset(startOffset), m->posOfOffset(endOffset));
    }
    int characterCount() const override { return int(memo()->offsetOf(memo()->endPos())); }
    QRect characterRect(int offset) const override
    {
        const MemoEdit *m = memo();
        const MemoEdit::Pos pos = m->posOfOffset(offset);
        const int x = m->cursorX(pos) + m->xOffset();
        const MemoEdit::Pos next = m->clamped({ pos.line, pos.column + 1 });
        const int width = std::max(1, m->cursorX(next) + m->xOffset() - x);
        const int y = int(pos.line - m->firstVisibleLine()) * m->lineHeight();
        const QRect rect(x, y, width, m->lineHeight());
        return QRect(m->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const MemoEdit *m = memo();
        return int(m->offsetOf(m->posAt(m->viewport()->mapFromGlobal(point))));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        MemoEdit *m = memo();
        m->moveCursor(m->posOfOffset(endIndex), false);
        m->moveCursor(m->posOfOffset(startIndex), true);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        MemoEdit *m = memo();
        if (!m->isEnabled())
            return;
        const MemoEdit::Pos from = m->posOfOffset(std::min(startOffset, endOffset));
        const MemoEdit::Pos to = m->posOfOffset(std::max(startOffset, endOffset));
        m->replaceRange(from, to, text);
    }
};

static QAccessibleInterface *memoEditAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1StringView("MemoEdit") && object && object->isWidgetType())
        return new MemoEditAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// ---- The editor ---------------------------------------------------------------------------

MemoEdit::MemoEdit(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(memoEditAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleFactoryInstalled);

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    updateScrollBars();
}

MemoEdit::~MemoEdit() = default;

// ---- Text ---------------------------------------------------------------------------------

QString MemoEdit::toPlainText() const
{
    if (m_unedited)
        return m_base;
    qsizetype size = m_lines.size() - 1;
    for (const QString &line : m_lines)
        size += line.size();
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (i)
            text.append(u'\n');
        text.append(m_lines.at(i));
    }
    return text;
}

// The lines start out as raw views into one copy of the text, which costs no allocation per
// line; a line gets its own buffer when it is edited (QString detaches from raw data).
void MemoEdit::setPlainText(const QString &text)
{
    // A raw-data string of the caller's (no buffer of its own, so no capacity) could go away:
    // keep a copy of our own.
    QString base = text.capacity() ? text : QString(text.constData(), text.size());
    const QStringView view(base);
    QList<QString> lines;
    lines.reserve(view.count(u'\n') + 1);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = view.indexOf(u'\n', start);
        if (end < 0) {
            lines.append(QString::fromRawData(view.data() + start, view.size() - start));
            break;
        }
        lines.append(QString::fromRawData(view.data() + start, end - start));
        start = end + 1;
    }
    m_lines = std::move(lines); // before the old base goes
    m_base = std::move(base);
    m_unedited = true;
    m_cursor = m_anchor = Pos();
    m_desiredX = -1;
    m_undo.clear();
    m_redo.clear();
    m_typingOpen = false;
    m_preedit.clear();
    m_maxLineWidth = 0;
    measureLongestLines(0, m_lines.size());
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

// A line never leaves the editor as a raw view into m_base, which a new text replaces.
QString MemoEdit::lineCopy(qsizetype index) const
{
    return QStringView(m_lines.at(index)).toString();
}

int MemoEdit::lineCount() const
{
    const qsizetype lines = m_lines.size() - (m_lines.constLast().isEmpty() ? 1 : 0);
    return int(lines);
}

QString MemoEdit::line(int index) const
{
    return index >= 0 && index < m_lines.size() ? lineCopy(index) : QString();
}

MemoEdit::Pos MemoEdit::endOf(Pos at, QStringView text)
{
    const qsizetype breaks = text.count(u'\n');
    if (!breaks)
        return { at.line, at.column + text.size() };
    return { at.line + breaks, text.size() - text.lastIndexOf(u'\n') - 1 };
}

MemoEdit::Pos MemoEdit::insertAt(Pos at, QStringView text)
{
    m_unedited = false;
    qsizetype breakAt = text.indexOf(u'\n');
    if (breakAt < 0) {
        m_lines[at.line].insert(at.column, text);
        return { at.line, at.column + text.size() };
    }
    QString &first = m_lines[at.line];
    const QString tail = first.mid(at.column);
    first.truncate(at.column);
    first.append(text.left(breakAt));

    QList<QString> added;
    added.reserve(text.count(u'\n'));
    qsizetype start = breakAt + 1;
    for (;;) {
        breakAt = text.indexOf(u'\n', start);
        if (breakAt < 0) {
            added.append(text.mid(start).toString());
            break;
        }
        added.append(text.mid(start, breakAt - start).toString());
        start = breakAt + 1;
    }
    const Pos end { at.line + added.size(), added.constLast().size() };
    added.last().append(tail);
    m_lines.insert(at.line + 1, added.size(), QString());
    for (qsizetype i = 0; i < added.size(); ++i)
        m_lines[at.line + 1 + i] = std::move(added[i]);
    return end;
}

QString MemoEdit::textInRange(Pos from, Pos to) const
{
    from = clamped(from);
    to = clamped(to);
    if (to < from)
        std::swap(from, to);
    if (from.line == to.line)
        return QStringView(m_lines.at(from.line))
            .mid(from.column, to.column - from.column)
            .toString();
    qsizetype size = m_lines.at(from.line).size() - from.column + to.column;
    for (qsizetype i = from.line + 1; i <= to.line; ++i)
        size += (i < to.line ? m_lines.at(i).size() : 0) + 1;
    QString text;
    text.reserve(size);
    text.append(QStringView(m_lines.at(from.line)).mid(from.column));
    for (qsizetype i = from.line + 1; i < to.line; ++i) {
        text.append(u'\n');
        text.append(m_lines.at(i));
    }
    text.append(u'\n');
    text.append(QStringView(m_lines.at(to.line)).left(to.column));
    return text;
}

QString MemoEdit::removeRange(Pos from, Pos to)
{
    m_unedited = false;
    const QString removed = textInRange(from, to);
    if (from.line == to.line) {
        m_lines[from.line].remove(from.column, to.column - from.column);
    } else {
        QString &first = m_lines[from.line];
        first.truncate(from.column);
        first.append(QStringView(m_lines.at(to.line)).mid(to.column));
        m_lines.remove(from.line + 1, to.line - from.line);
    }
    return removed;
}

void MemoEdit::replaceRange(Pos from, Pos to, const QString &text, bool typing)
{
    from = clamped(from);
    to = clamped(to);
    if (to < from)
        std::swap(from, to);
    if (from == to && text.isEmpty())
        return;
    Edit edit;
    edit.at = from;
    edit.cursorBefore = m_cursor;
    edit.anchorBefore = m_anchor;
    edit.typing = typing && from == to && !text.contains(u'\n');
    edit.removed = removeRange(from, to);
    const Pos end = insertAt(from, text);
    edit.inserted = text;

    Edit *last = m_undo.empty() ? nullptr : &m_undo.back();
    if (edit.typing && m_typingOpen && last && last->typing
        && endOf(last->at, last->inserted) == from) {
        last->inserted += text;
    } else {
        m_undo.push_back(edit);
    }
    m_redo.clear();
    m_typingOpen = edit.typing;

    m_cursor = m_anchor = end;
    m_desiredX = -1;
    textEdited(from, edit.removed, edit.inserted, from.line, end.line - from.line + 1);
}

void MemoEdit::replaceSelection(const QString &text, bool typing)
{
    replaceRange(selectionStart(), selectionEnd(), text, typing);
}

// What every change of the text does afterwards: the lines it touched may widen the text, the
// caret stays in view and the change is announced.
void MemoEdit::textEdited(Pos from, const QString &removed, const QString &inserted,
    qsizetype firstLine, qsizetype lineCount)
{
    measureLongestLines(firstLine, lineCount);
    updateScrollBars();
    ensureCursorVisible();
    restartCaret();
    viewport()->update();
    if (QAccessible::isActive()) {
        const int offset = int(offsetOf(from));
        if (removed.isEmpty()) {
            QAccessibleTextInsertEvent event(this, offset, inserted);
            QAccessible::updateAccessibility(&event);
        } else if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, offset, removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, offset, removed, inserted);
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
    return textInRange(selectionStart(), selectionEnd());
}

void MemoEdit::selectAll()
{
    m_anchor = Pos();
    moveCursor(endPos(), true);
}

void MemoEdit::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void MemoEdit::cut()
{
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
    if (m_undo.empty())
        return;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    removeRange(edit.at, endOf(edit.at, edit.inserted));
    const Pos end = insertAt(edit.at, edit.removed);
    m_cursor = clamped(edit.cursorBefore);
    m_anchor = clamped(edit.anchorBefore);
    m_desiredX = -1;
    m_typingOpen = false;
    const Pos at = edit.at;
    const QString removed = edit.inserted;
    const QString inserted = edit.removed;
    m_redo.push_back(std::move(edit));
    textEdited(at, removed, inserted, at.line, end.line - at.line + 1);
}

void MemoEdit::redo()
{
    if (m_redo.empty())
        return;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    removeRange(edit.at, endOf(edit.at, edit.removed));
    const Pos end = insertAt(edit.at, edit.inserted);
    m_cursor = m_anchor = end;
    m_desiredX = -1;
    m_typingOpen = false;
    const Pos at = edit.at;
    const QString removed = edit.removed;
    const QString inserted = edit.inserted;
    m_undo.push_back(std::move(edit));
    textEdited(at, removed, inserted, at.line, end.line - at.line + 1);
}

// ---- Caret and selection ------------------------------------------------------------------

MemoEdit::Pos MemoEdit::clamped(Pos pos) const
{
    pos.line = std::clamp<qsizetype>(pos.line, 0, m_lines.size() - 1);
    pos.column = std::clamp<qsizetype>(pos.column, 0, m_lines.at(pos.line).size());
    return pos;
}

MemoEdit::Pos MemoEdit::endPos() const
{
    return { m_lines.size() - 1, m_lines.constLast().size() };
}

QPoint MemoEdit::cursorPosition() const
{
    return QPoint(int(m_cursor.column), int(m_cursor.line));
}

void MemoEdit::setCursorPosition(int line, int column, bool keepAnchor)
{
    moveCursor(clamped({ line, column }), keepAnchor);
}

void MemoEdit::moveCursorToEnd()
{
    moveCursor(endPos(), false);
}

void MemoEdit::moveCursor(Pos pos, bool keepAnchor)
{
    pos = clamped(pos);
    const bool hadSelection = hasSelection();
    m_cursor = pos;
    if (!keepAnchor)
        m_anchor = pos;
    m_typingOpen = false;
    ensureCursorVisible();
    restartCaret();
    viewport()->update();
    if (QAccessible::isActive()) {
        notifyCursor();
        if (hadSelection || hasSelection()) {
            QAccessibleTextSelectionEvent event(
                this, int(offsetOf(selectionStart())), int(offsetOf(selectionEnd())));
            QAccessible::updateAccessibility(&event);
        }
    }
}

void MemoEdit::notifyCursor()
{
    QAccessibleTextCursorEvent event(this, int(offsetOf(m_cursor)));
    QAccessible::updateAccessibility(&event);
}

MemoEdit::Pos MemoEdit::wordEnd(Pos from) const
{
    const QString &text = m_lines.at(from.line);
    if (from.column >= text.size())
        return from.line + 1 < m_lines.size() ? Pos { from.line + 1, 0 } : from;
    qsizetype i = from.column;
    const CharClass cls = classOf(text.at(i));
    if (cls != CharClass::Space)
        while (i < text.size() && classOf(text.at(i)) == cls)
            ++i;
    while (i < text.size() && classOf(text.at(i)) == CharClass::Space)
        ++i;
    return { from.line, i };
}

MemoEdit::Pos MemoEdit::wordStart(Pos from) const
{
    const QString &text = m_lines.at(from.line);
    if (from.column == 0)
        return from.line > 0 ? Pos { from.line - 1, m_lines.at(from.line - 1).size() } : from;
    qsizetype i = from.column;
    while (i > 0 && classOf(text.at(i - 1)) == CharClass::Space)
        --i;
    if (i > 0) {
        const CharClass cls = classOf(text.at(i - 1));
        while (i > 0 && classOf(text.at(i - 1)) == cls)
            --i;
    }
    return { from.line, i };
}

MemoEdit::Pos MemoEdit::moved(Pos from, Move move) const
{
    const auto column = [this](qsizetype line, int x) {
        QTextLayout layout;
        layoutLine(layout, line, false);
        return qsizetype(layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters));
    };
    const QString &text = m_lines.at(from.line);
    switch (move) {
    case Move::Left:
        if (from.column > 0) {
            // Step over a whole surrogate pair.
            qsizetype c = from.column - 1;
            if (c > 0 && text.at(c).isLowSurrogate() && text.at(c - 1).isHighSurrogate())
                --c;
            return { from.line, c };
        }
        return from.line > 0 ? Pos { from.line - 1, m_lines.at(from.line - 1).size() } : from;
    case Move::Right:
        if (from.column < text.size()) {
            qsizetype c = from.column + 1;
            if (c < text.size() && text.at(c).isLowSurrogate() && text.at(c - 1).isHighSurrogate())
                ++c;
            return { from.line, c };
        }
        return from.line + 1 < m_lines.size() ? Pos { from.line + 1, 0 } : from;
    case Move::WordLeft:
        return wordStart(from);
    case Move::WordRight:
        return wordEnd(from);
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const qsizetype step = (move == Move::Up || move == Move::Down) ? 1 : visibleLines();
        const qsizetype line = std::clamp<qsizetype>(
            from.line + ((move == Move::Up || move == Move::PageUp) ? -step : step), 0,
            m_lines.size() - 1);
        const int x = m_desiredX >= 0 ? m_desiredX : cursorX(from);
        return { line, column(line, x) };
    }
    case Move::Home:
        return { from.line, 0 };
    case Move::End:
        return { from.line, text.size() };
    case Move::DocumentStart:
        return Pos();
    case Move::DocumentEnd:
        return endPos();
    }
    return from;
}

// ---- Geometry -----------------------------------------------------------------------------

void MemoEdit::layoutLine(QTextLayout &layout, qsizetype line, bool withPreedit) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(fontMetrics().averageCharWidth() * tabColumns);
    if (withPreedit) {
        QString text = m_lines.at(line);
        text.insert(m_cursor.column, m_preedit);
        layout.setText(text);
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        layout.setFormats({ { int(m_cursor.column), int(m_preedit.size()), underline } });
    } else {
        layout.setText(m_lines.at(line));
    }
    layout.setFont(font());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    textLine.setLineWidth(1e7);
    layout.endLayout();
}

int MemoEdit::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int MemoEdit::visibleLines() const
{
    return std::max(1, viewport()->height() / lineHeight());
}

qsizetype MemoEdit::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

int MemoEdit::xOffset() const
{
    return textMargin - horizontalScrollBar()->value();
}

int MemoEdit::cursorX(Pos pos) const
{
    QTextLayout layout;
    const bool preedit = !m_preedit.isEmpty() && pos == m_cursor;
    layoutLine(layout, pos.line, preedit);
    const qsizetype column = pos.column + (preedit ? m_preeditCursor : 0);
    return int(layout.lineAt(0).cursorToX(int(column)));
}

QRect MemoEdit::cursorRect() const
{
    const int y = int(m_cursor.line - firstVisibleLine()) * lineHeight();
    return QRect(cursorX(m_cursor) + xOffset(), y, caretWidth, lineHeight());
}

MemoEdit::Pos MemoEdit::posAt(const QPoint &point) const
{
    const int y = point.y();
    qsizetype line = firstVisibleLine() + (y < 0 ? -1 - (-y - 1) / lineHeight() : y / lineHeight());
    line = std::clamp<qsizetype>(line, 0, m_lines.size() - 1);
    QTextLayout layout;
    layoutLine(layout, line, false);
    const int column
        = layout.lineAt(0).xToCursor(point.x() - xOffset(), QTextLine::CursorBetweenCharacters);
    return clamped({ line, column });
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
    const int width = std::max(1, viewport()->width() - 2 * textMargin - caretWidth);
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
    m_scrollBarsPending = false;
    const int lines = visibleLines();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, int(m_lines.size()) - lines));
    vertical->setPageStep(lines);
    vertical->setSingleStep(1);

    QScrollBar *horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setRange(0, std::max(0, m_maxLineWidth + 2 * textMargin + caretWidth - width));
    horizontal->setPageStep(std::max(1, width));
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

// Measuring every line of a big text would take seconds, so only the longest few by length are
// measured here; lines wider than their length suggests (Chinese, tabs) widen the range when
// they are painted.
void MemoEdit::measureLongestLines(qsizetype first, qsizetype count)
{
    std::array<std::pair<qsizetype, qsizetype>, measuredLongest> longest {}; // (length, line)
    longest.fill({ -1, -1 });
    const qsizetype end = std::min(first + count, m_lines.size());
    for (qsizetype i = first; i < end; ++i) {
        const qsizetype length = m_lines.at(i).size();
        if (length <= longest.back().first)
            continue;
        auto at = std::find_if(longest.begin(), longest.end(),
            [length](const auto &entry) { return length > entry.first; });
        std::move_backward(at, longest.end() - 1, longest.end());
        *at = { length, i };
    }
    for (const auto &[length, line] : longest) {
        if (line < 0)
            break;
        QTextLayout layout;
        layoutLine(layout, line, false);
        m_maxLineWidth
            = std::max(m_maxLineWidth, int(std::ceil(layout.lineAt(0).naturalTextWidth())));
    }
}

void MemoEdit::restartCaret()
{
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && isEnabled() && flash > 0)
        m_caretTimer.start(flash / 2, this);
    else
        m_caretTimer.stop();
}

qsizetype MemoEdit::offsetOf(Pos pos) const
{
    pos = clamped(pos);
    qsizetype offset = pos.column;
    for (qsizetype i = 0; i < pos.line; ++i)
        offset += m_lines.at(i).size() + 1;
    return offset;
}

MemoEdit::Pos MemoEdit::posOfOffset(qsizetype offset) const
{
    offset = std::max<qsizetype>(0, offset);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const qsizetype size = m_lines.at(i).size();
        if (offset <= size)
            return { i, offset };
        offset -= size + 1;
    }
    return endPos();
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

    bool matches(const QKeyEvent *event) const
    {
        if (command == Command::Type)
            return !typedText(event).isEmpty();
        if (standard != QKeySequence::UnknownKey)
            return event->matches(standard);
        const Qt::KeyboardModifiers mods
            = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
        return QKeyCombination(mods, Qt::Key(event->key())) == key;
    }
};

// The first row that matches wins.
const MemoEdit::KeyBinding *MemoEdit::keyBindingFor(const QKeyEvent *event)
{
    using enum KeyBinding::Command;
    constexpr auto bound = [](QKeySequence::StandardKey standard, KeyBinding::Command command,
                               Move step = Move::Left) {
        return KeyBinding { standard, QKeyCombination(), command, step };
    };
    constexpr auto exactly
        = [](QKeyCombination key, KeyBinding::Command command, Move step = Move::Left) {
              return KeyBinding { QKeySequence::UnknownKey, key, command, step };
          };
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
        replaceSelection(typedText(event), true);
        break;
    case Delete:
        if (hasSelection())
            deleteSelection();
        else
            replaceRange(m_cursor, moved(m_cursor, binding.step), QString());
        break;
    case Scroll:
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
    if (hasSelection() && !select && step == Move::Left)
        target = selectionStart(); // an arrow first collapses the selection
    else if (hasSelection() && !select && step == Move::Right)
        target = selectionEnd();
    else
        target = moved(m_cursor, step);
    const bool vertical
        = step == Move::Up || step == Move::Down || step == Move::PageUp || step == Move::PageDown;
    const int desiredX = vertical ? (m_desiredX >= 0 ? m_desiredX : cursorX(m_cursor)) : -1;
    if (step == Move::PageUp || step == Move::PageDown) {
        const int delta = step == Move::PageUp ? -visibleLines() : visibleLines();
        verticalScrollBar()->setValue(verticalScrollBar()->value() + delta);
    }
    moveCursor(target, select);
    m_desiredX = desiredX;
}

// ---- Events -------------------------------------------------------------------------------

bool MemoEdit::event(QEvent *event)
{
    // Keys the editor uses itself win over the window's shortcuts: above all Enter, which would
    // otherwise press the window's default button.
    if (event->type() == QEvent::ShortcutOverride && isEnabled()
        && keyBindingFor(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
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
    if (hasSelection() && (!commit.isEmpty() || !event->preeditString().isEmpty())) {
        replaceSelection(commit, true);
    } else if (!commit.isEmpty() || event->replacementLength() > 0) {
        const qsizetype lineSize = m_lines.at(m_cursor.line).size();
        const qsizetype from
            = std::clamp<qsizetype>(m_cursor.column + event->replacementStart(), 0, lineSize);
        const qsizetype to = std::clamp<qsizetype>(from + event->replacementLength(), 0, lineSize);
        replaceRange({ m_cursor.line, from }, { m_cursor.line, to }, commit, true);
    }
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
        return cursorRect().translated(viewport()->geometry().topLeft());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_cursor.column);
    case Qt::ImAnchorPosition:
        if (m_anchor.line == m_cursor.line)
            return int(m_anchor.column);
        return m_anchor < m_cursor ? 0 : int(m_lines.at(m_cursor.line).size());
    case Qt::ImSurroundingText:
        return lineCopy(m_cursor.line);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImTextBeforeCursor:
        return QStringView(m_lines.at(m_cursor.line)).left(m_cursor.column).toString();
    case Qt::ImTextAfterCursor:
        return QStringView(m_lines.at(m_cursor.line)).mid(m_cursor.column).toString();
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
    const Pos pos = posAt(event->position().toPoint());
    m_mouseSelecting = true;
    m_wordSelecting = false;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    moveCursor(pos, extend);
    m_desiredX = -1;
    event->accept();
}

void MemoEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_mouseSelecting || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const Pos pos = posAt(event->position().toPoint());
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
    const Pos pos = posAt(event->position().toPoint());
    const QString &text = m_lines.at(pos.line);
    qsizetype start = pos.column;
    qsizetype end = pos.column;
    // The word under the pointer: the character right of the click, or left of it at the end.
    const qsizetype probe = pos.column < text.size() ? pos.column : pos.column - 1;
    if (probe >= 0) {
        const CharClass cls = classOf(text.at(probe));
        start = probe;
        end = probe + 1;
        while (start > 0 && classOf(text.at(start - 1)) == cls)
            --start;
        while (end < text.size() && classOf(text.at(end)) == cls)
            ++end;
    }
    m_wordAnchorStart = { pos.line, start };
    m_wordAnchorEnd = { pos.line, end };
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
    action->setEnabled(hasSelection());
    action = menu->addAction(QStringLiteral("粘贴(&P)"), this, &MemoEdit::paste);
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    action->setEnabled(enabled && clip && clip->hasText());
    action = menu->addAction(QStringLiteral("删除(&D)"), this, &MemoEdit::deleteSelection);
    action->setEnabled(enabled && hasSelection());
    menu->addSeparator();
    action = menu->addAction(QStringLiteral("全选(&A)"), this, &MemoEdit::selectAll);
    action->setEnabled(!(m_lines.size() == 1 && m_lines.constFirst().isEmpty()));
    return menu;
}

void MemoEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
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
    m_mouseSelecting = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void MemoEdit::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        m_maxLineWidth = 0;
        measureLongestLines(0, m_lines.size());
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
        viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void MemoEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void MemoEdit::scrollContentsBy(int, int)
{
    viewport()->update();
}

void MemoEdit::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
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
    const qsizetype to = std::min(m_lines.size() - 1, first + area.bottom() / height);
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
        const qsizetype size = m_lines.at(line).size();
        if (selecting && selStart.line <= line && line <= selEnd.line) {
            const qsizetype start = selStart.line == line ? selStart.column : 0;
            const qsizetype end = selEnd.line == line ? selEnd.column : size;
            if (end > start)
                selections.append({ int(start), int(end - start), selectedFormat });
        }
        layout.draw(&painter, origin, selections);
        const int width = int(std::ceil(textLine.naturalTextWidth()));
        if (selecting && selStart.line <= line && line < selEnd.line) // the line break is selected
            painter.fillRect(
                x + width, top, breakWidth, height, pal.brush(group, QPalette::Highlight));
        if (!preedit && width > m_maxLineWidth) {
            m_maxLineWidth = width;
            widened = true;
        }
        if (line == m_cursor.line && m_caretShown && hasFocus() && isEnabled()) {
            const qsizetype column = m_cursor.column + (preedit ? m_preeditCursor : 0);
            const QRectF caret(textLine.cursorToX(int(column)) + x, top, caretWidth, height);
            painter.fillRect(caret, pal.brush(group, QPalette::Text));
        }
    }
    // The scroll range follows lines found wider than measured, after this paint.
    if (widened && !m_scrollBarsPending) {
        m_scrollBarsPending = true;
        QMetaObject::invokeMethod(this, &MemoEdit::updateScrollBars, Qt::QueuedConnection);
    }
}
