/*
 * Holds the editor's text as a list of lines and carries out every edit, undo and redo on it.
 * setText splits a text into lines that view one shared copy, m_base, and marks them unedited, so
 * text() can hand m_base back unchanged. insert and remove change the lines and clear that mark;
 * they are reached only through apply. replace records each change as an Edit on the undo stack
 * and merges consecutive typing into one. undo and redo move Edits between the two stacks through
 * step and apply them backward or forward.
 */
#include "app/memotext.h"

#include <algorithm>

namespace {

// Characters that make up a word for word moves and double-clicks; a run of Chinese is one
// word, like a run of Latin letters.
enum class CharClass { Space, Word, Other };

CharClass classOf(QChar c)
{
    if (c.isSpace())
        return CharClass::Space;
    // Marks count as word characters, so a combining accent stays with the letter before it.
    if (c.isLetterOrNumber() || c == u'_' || c.isMark())
        return CharClass::Word;
    return CharClass::Other;
}

} // namespace

MemoText::MemoText() = default;

// ---- The lines ----------------------------------------------------------------------------

QString MemoText::text() const
{
    // Unedited lines are exactly m_base split at '\n', so joining them again would only rebuild
    // the same string.
    if (m_unedited)
        return m_base;
    // One '\n' sits between each pair of lines: the size is the line count minus one, plus each
    // line's size.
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
void MemoText::setText(const QString &text)
{
    // A raw-data string of the caller's (no buffer of its own, so no capacity) could go away:
    // keep a copy of our own.
    QString base = text.capacity() ? text : QString(text.constData(), text.size());
    const QStringView view(base);
    QList<QString> lines;
    // There is one line per '\n' plus the last one, which may be empty: "a\n" gives "a" and "".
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
    m_undo.clear();
    m_redo.clear();
    // A new text starts with no history, so typing after it cannot join an earlier edit.
    m_typingOpen = false;
}

// A line never leaves the editor as a raw view into m_base, which a new text replaces.
QString MemoText::lineCopy(qsizetype index) const
{
    return QStringView(m_lines.at(index)).toString();
}

MemoText::Pos MemoText::insert(Pos at, QStringView text)
{
    m_unedited = false;
    // Text without a line break stays within the line, and its end is the same line with the
    // column moved by its size.
    qsizetype breakAt = text.indexOf(u'\n');
    if (breakAt < 0) {
        m_lines[at.line].insert(at.column, text);
        return { at.line, at.column + text.size() };
    }
    // With breaks, the line is cut at the column and its tail moves to the end of the last added
    // line. Inserting "x\ny" at column 1 of "ab" gives "ax" and "yb", with the end at {line+1, 1}.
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
    // The end is taken before the tail is appended, so it lies right behind the inserted text and
    // not behind the tail.
    const Pos end { at.line + added.size(), added.constLast().size() };
    added.last().append(tail);
    // Empty slots are inserted first and then filled by move.
    m_lines.insert(at.line + 1, added.size(), QString());
    for (qsizetype i = 0; i < added.size(); ++i)
        m_lines[at.line + 1 + i] = std::move(added[i]);
    return end;
}

void MemoText::remove(Pos from, Pos to)
{
    m_unedited = false;
    // Across lines, the first line keeps its head and gains the last line's tail, and every line
    // after from.line up to and including to.line is removed.
    if (from.line == to.line) {
        m_lines[from.line].remove(from.column, to.column - from.column);
    } else {
        QString &first = m_lines[from.line];
        first.truncate(from.column);
        first.append(QStringView(m_lines.at(to.line)).mid(to.column));
        m_lines.remove(from.line + 1, to.line - from.line);
    }
}

// ---- Places -------------------------------------------------------------------------------

MemoText::Pos MemoText::clamped(Pos pos) const
{
    // The line is bounded first, so the column is bounded by that line's own size. There is always
    // at least one line, so size() - 1 is never negative.
    pos.line = std::clamp<qsizetype>(pos.line, 0, m_lines.size() - 1);
    pos.column = std::clamp<qsizetype>(pos.column, 0, m_lines.at(pos.line).size());
    return pos;
}

QString MemoText::textInRange(Pos from, Pos to) const
{
    from = clamped(from);
    to = clamped(to);
    if (to < from)
        std::swap(from, to);
    if (from.line == to.line)
        return QStringView(m_lines.at(from.line))
            .mid(from.column, to.column - from.column)
            .toString();
    // The result's size is the first line's rest, plus the last line's head, plus each middle
    // line, plus one '\n' for each break.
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

qsizetype MemoText::offsetOf(Pos pos) const
{
    pos = clamped(pos);
    // Each line before pos adds its size plus one for its break: in "ab\ncd", {1, 1} is offset 4.
    qsizetype offset = pos.column;
    for (qsizetype i = 0; i < pos.line; ++i)
        offset += m_lines.at(i).size() + 1;
    return offset;
}

MemoText::Pos MemoText::posOfOffset(qsizetype offset) const
{
    // Negative offsets count as 0. The offset right after a line's last character is that line's
    // end, so in "ab\ncd" offset 2 is {0, 2} and offset 3 is {1, 0}. An offset past everything
    // gives endPos.
    offset = std::max<qsizetype>(0, offset);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const qsizetype size = m_lines.at(i).size();
        if (offset <= size)
            return { i, offset };
        offset -= size + 1;
    }
    return endPos();
}

MemoText::Pos MemoText::endOf(Pos at, QStringView text)
{
    const qsizetype breaks = text.count(u'\n');
    if (!breaks)
        return { at.line, at.column + text.size() };
    // The column is the length after the last '\n': "x\nyz" placed at any column ends at {line+1,
    // 2}.
    return { at.line + breaks, text.size() - text.lastIndexOf(u'\n') - 1 };
}

MemoText::Pos MemoText::previousChar(Pos from) const
{
    if (from.column == 0)
        return from.line > 0 ? Pos { from.line - 1, m_lines.at(from.line - 1).size() } : from;
    const QString &text = m_lines.at(from.line);
    qsizetype c = from.column - 1;
    // Stepping back onto a low surrogate that follows a high one moves before the pair, so the
    // caret never splits a surrogate pair.
    if (c > 0 && text.at(c).isLowSurrogate() && text.at(c - 1).isHighSurrogate())
        --c;
    return { from.line, c };
}

MemoText::Pos MemoText::nextChar(Pos from) const
{
    const QString &text = m_lines.at(from.line);
    if (from.column >= text.size())
        return from.line + 1 < m_lines.size() ? Pos { from.line + 1, 0 } : from;
    qsizetype c = from.column + 1;
    if (c < text.size() && text.at(c).isLowSurrogate() && text.at(c - 1).isHighSurrogate())
        ++c;
    return { from.line, c };
}

MemoText::Pos MemoText::wordEnd(Pos from) const
{
    const QString &text = m_lines.at(from.line);
    if (from.column >= text.size())
        return nextChar(from);
    qsizetype i = from.column;
    const CharClass cls = classOf(text.at(i));
    // From a word or other character, its run is skipped and then any spaces after it. From a
    // space, only the spaces are skipped.
    if (cls != CharClass::Space)
        while (i < text.size() && classOf(text.at(i)) == cls)
            ++i;
    while (i < text.size() && classOf(text.at(i)) == CharClass::Space)
        ++i;
    return { from.line, i };
}

MemoText::Pos MemoText::wordStart(Pos from) const
{
    if (from.column == 0)
        return previousChar(from);
    const QString &text = m_lines.at(from.line);
    qsizetype i = from.column;
    // The spaces left of the place are skipped first, then the run of one class before them.
    while (i > 0 && classOf(text.at(i - 1)) == CharClass::Space)
        --i;
    if (i > 0) {
        const CharClass cls = classOf(text.at(i - 1));
        while (i > 0 && classOf(text.at(i - 1)) == cls)
            --i;
    }
    return { from.line, i };
}

std::pair<MemoText::Pos, MemoText::Pos> MemoText::wordAt(Pos at) const
{
    const QString &text = m_lines.at(at.line);
    qsizetype start = at.column;
    qsizetype end = at.column;
    // At the line's end the character to the left is probed. On an empty line probe is -1, and
    // start and end stay at the column, an empty range.
    const qsizetype probe = at.column < text.size() ? at.column : at.column - 1;
    if (probe >= 0) {
        const CharClass cls = classOf(text.at(probe));
        start = probe;
        end = probe + 1;
        while (start > 0 && classOf(text.at(start - 1)) == cls)
            --start;
        while (end < text.size() && classOf(text.at(end)) == cls)
            ++end;
    }
    return { { at.line, start }, { at.line, end } };
}

// ---- Edits and their history --------------------------------------------------------------

// Forward, removed gives way to inserted and the caret lands behind it; backward, the same edit
// is taken back and the selection it replaced returns.
MemoText::Change MemoText::apply(const Edit &edit, Direction direction)
{
    // Forward takes out `removed` and puts in `inserted`; backward swaps the two. endOf finds
    // where the text to take out ends.
    const bool forward = direction == Direction::Forward;
    const QString &out = forward ? edit.removed : edit.inserted;
    const QString &in = forward ? edit.inserted : edit.removed;
    remove(edit.at, endOf(edit.at, out));
    const Pos end = insert(edit.at, in);
    const Selection selection = forward
        ? Selection { end, end }
        : Selection { clamped(edit.before.cursor), clamped(edit.before.anchor) };
    return { edit.at, out, in, end, selection };
}

std::optional<MemoText::Change> MemoText::replace(
    Pos from, Pos to, const QString &text, Selection before, bool typing)
{
    from = clamped(from);
    to = clamped(to);
    if (to < from)
        std::swap(from, to);
    // An empty range replaced by empty text changes nothing and records no edit.
    if (from == to && text.isEmpty())
        return std::nullopt;
    Edit edit { from, textInRange(from, to), text, before,
        typing && from == to && !text.contains(u'\n') };
    Change change = apply(edit, Direction::Forward);

    const bool typed = edit.typing;
    Edit *last = m_undo.empty() ? nullptr : &m_undo.back();
    // Typing joins the last edit only when typing is still open and it starts exactly where that
    // edit's text ends. Typing "a" and then "b" leaves one edit inserting "ab", which is undone in
    // one step.
    if (typed && m_typingOpen && last && last->typing && endOf(last->at, last->inserted) == from)
        last->inserted += text;
    else
        m_undo.push_back(std::move(edit));
    // Any new edit drops the redo stack, because those edits followed a state that no longer
    // exists.
    m_redo.clear();
    m_typingOpen = typed;
    return change;
}

std::optional<MemoText::Change> MemoText::step(
    std::vector<Edit> &from, std::vector<Edit> &to, Direction direction)
{
    if (from.empty())
        return std::nullopt;
    Edit edit = std::move(from.back());
    from.pop_back();
    Change change = apply(edit, direction);
    to.push_back(std::move(edit));
    // After an undo or redo, the next typing starts an edit of its own.
    m_typingOpen = false;
    return change;
}

std::optional<MemoText::Change> MemoText::undo()
{
    return step(m_undo, m_redo, Direction::Backward);
}

std::optional<MemoText::Change> MemoText::redo()
{
    return step(m_redo, m_undo, Direction::Forward);
}
