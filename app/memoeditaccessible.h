#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What screen readers and UI-testing tools see of a MemoEdit: an editable multi-line text, read
// and changed through the editor's public interface. For QAccessible::installFactory.
QAccessibleInterface *memoEditAccessibleFactory(const QString &className, QObject *object);
