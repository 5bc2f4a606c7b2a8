#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

// The text of the editor: its lines, its edits and their undo and redo. It knows nothing of
// widgets, fonts or the screen.
//
// Lines end at '\n' only; every other character, a lone '\r' among them, is part of its line.
// There is always at least one line: the empty text is one empty line.
class MemoText
{
public:
    // A place between two characters: column counts UTF-16 units from the line's start.
    struct Pos
    {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Pos &, const Pos &) = default;
        friend auto operator<=>(const Pos &, const Pos &) = default;
    };
    // The caret and the other end of the selection, which is the caret when nothing is selected.
    struct Selection
    {
        Pos cursor;
        Pos anchor;
    };
    // What an edit, or its undo or redo, did to the text: at `at`, `removed` gave way to
    // `inserted`, which now ends at `end`. `selection` is where the caret goes afterwards.
    struct Change
    {
        Pos at;
        QString removed;
        QString inserted;
        Pos end;
        Selection selection;
    };

    MemoText();

    // Replaces the whole text and drops the history.
    void setText(const QString &text);
    // The lines joined by '\n'.
    QString text() const;
    bool isEmpty() const { return m_lines.size() == 1 && m_lines.constFirst().isEmpty(); }

    // Every line, an empty last one too.
    qsizetype lineCount() const { return m_lines.size(); }
    // May be a raw view into the text as last set: copy it (lineCopy) before it leaves the
    // editor, as the next setText frees what it points into.
    const QString &line(qsizetype index) const { return m_lines.at(index); }
    QString lineCopy(qsizetype index) const;

    Pos clamped(Pos pos) const;
    Pos endPos() const { return { m_lines.size() - 1, m_lines.constLast().size() }; }
    // The text between two places, in either order, lines joined by '\n'.
    QString textInRange(Pos from, Pos to) const;
    // Offsets count every line break as one character, as the whole text does.
    qsizetype offsetOf(Pos pos) const;
    Pos posOfOffset(qsizetype offset) const;
    // Where text that starts at `at` ends.
    static Pos endOf(Pos at, QStringView text);

    // One character, a surrogate pair as one, or the line break, to the left or the right.
    Pos previousChar(Pos from) const;
    Pos nextChar(Pos from) const;
    // The word moves: a word and the spaces after it to the right; the spaces and a word to the
    // left. At a line's end or start the move goes over the line break.
    Pos wordStart(Pos from) const;
    Pos wordEnd(Pos from) const;
    // The run of word, space or other characters under `at` (the one right of it, or left of it
    // at the line's end): the word a double-click selects.
    std::pair<Pos, Pos> wordAt(Pos at) const;

    // Replaces [from, to) by text (the ends in either order, clamped) as one edit that can be
    // undone; `before` is the selection that undoing it brings back. Text typed right after
    // the previous typed text joins its edit. Nothing, when there is nothing to change.
    std::optional<Change> replace(
        Pos from, Pos to, const QString &text, Selection before, bool typing = false);
    // The text typed next starts an edit of its own (the caret moved away).
    void endTyping() { m_typingOpen = false; }

    bool isUndoAvailable() const { return !m_undo.empty(); }
    bool isRedoAvailable() const { return !m_redo.empty(); }
    std::optional<Change> undo();
    std::optional<Change> redo();

private:
    // An edit as undo keeps it: at `at`, `removed` was replaced by `inserted`.
    struct Edit
    {
        Pos at;
        QString removed;
        QString inserted;
        Selection before;
        bool typing = false;
    };
    enum class Direction { Forward, Backward };

    Change apply(const Edit &edit, Direction direction);
    std::optional<Change> step(std::vector<Edit> &from, std::vector<Edit> &to, Direction direction);
    Pos insert(Pos at, QStringView text);
    void remove(Pos from, Pos to);

    QString m_base; // the text as last set; unedited lines point into it
    bool m_unedited = true; // the lines are still exactly m_base
    QList<QString> m_lines { QString() };
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    bool m_typingOpen = false; // the next typed text may join the last edit
};
