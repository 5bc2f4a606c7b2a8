/*
 * Exposes a MemoEdit to Qt accessibility as an editable multi-line text. memoEditAccessibleFactory
 * builds a MemoEditAccessible for each widget whose class name is MemoEdit. That object answers
 * the text and editable-text interfaces by reading and changing the widget through its public
 * methods. Every offset an assistive tool gives or receives passes through the widget's MemoText
 * (offsetOf, posOfOffset), so a line break counts as one character. Edits go through replaceRange
 * only while the widget is enabled, and caret and selection moves go through setCursorPosition
 * with or without keeping the anchor.
 */
#include "app/memoeditaccessible.h"
#include "app/memoedit.h"

#include <QAccessibleWidget>
#include <algorithm>

namespace {

// Assistive tools count in characters from the start of the text, every line break one of them.
class MemoEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit MemoEditAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::EditableText)
    { }

    // The static_cast rests on the factory, which builds this object only for objects whose class
    // name is MemoEdit.
    MemoEdit *memo() const { return static_cast<MemoEdit *>(widget()); }
    const MemoText &document() const { return memo()->document(); }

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
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (memo()->isEnabled())
            memo()->replaceRange({}, document().endPos(), text);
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
        // There is at most one selection, at index 0. Any other index, or no selection, leaves
        // both offsets at 0.
        if (selectionIndex != 0 || !memo()->hasSelection())
            return;
        *startOffset = int(document().offsetOf(memo()->selectionStart()));
        *endOffset = int(document().offsetOf(memo()->selectionEnd()));
    }
    int selectionCount() const override { return memo()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        // cursorPosition gives the column as x and the line as y, so they are handed back in line,
        // column order.
        const QPoint caret = memo()->cursorPosition();
        memo()->setCursorPosition(caret.y(), caret.x());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        // The first move drops any selection and puts the anchor at startOffset. The second keeps
        // that anchor and moves the caret, which ends at endOffset.
        moveTo(startOffset, false);
        moveTo(endOffset, true);
    }
    int cursorPosition() const override
    {
        const QPoint caret = memo()->cursorPosition();
        return int(document().offsetOf({ caret.y(), caret.x() }));
    }
    void setCursorPosition(int position) override { moveTo(position, false); }
    QString text(int startOffset, int endOffset) const override
    {
        return document().textInRange(
            document().posOfOffset(startOffset), document().posOfOffset(endOffset));
    }
    int characterCount() const override { return int(document().offsetOf(document().endPos())); }
    QRect characterRect(int offset) const override
    {
        const MemoText::Pos pos = document().posOfOffset(offset);
        const QRect caret = memo()->cursorRect(pos);
        const QRect next = memo()->cursorRect({ pos.line, pos.column + 1 });
        // The width runs to the next column's caret, but is at least 1 pixel, so the rect is never
        // empty even where the next column gives no larger x.
        const QRect rect(caret.x(), caret.y(), std::max(1, next.x() - caret.x()), caret.height());
        // cursorRect is in viewport coordinates, and the interface answers in screen coordinates.
        return QRect(memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inViewport = memo()->viewport()->mapFromGlobal(point);
        return int(document().offsetOf(memo()->positionAt(inViewport)));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The end is reached first, then the start with the anchor kept, which leaves the
        // substring selected with the caret at its start.
        moveTo(endIndex, false);
        moveTo(startIndex, true);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        // There are no formatting attributes: the run covers only the offset itself, with an empty
        // attribute string.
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
        // posOfOffset bounds out-of-range offsets: a negative one becomes 0, and one past the end
        // becomes endPos.
        if (memo()->isEnabled())
            memo()->replaceRange(
                document().posOfOffset(startOffset), document().posOfOffset(endOffset), text);
    }

private:
    void moveTo(int offset, bool keepAnchor)
    {
        const MemoText::Pos pos = document().posOfOffset(offset);
        memo()->setCursorPosition(int(pos.line), int(pos.column), keepAnchor);
    }
};

} // namespace

QAccessibleInterface *memoEditAccessibleFactory(const QString &className, QObject *object)
{
    // Any other class name, a null object or a non-widget object gets nullptr, so Qt tries its
    // other factories.
    if (className == QLatin1StringView("MemoEdit") && object && object->isWidgetType())
        return new MemoEditAccessible(static_cast<QWidget *>(object));
    return nullptr;
}
