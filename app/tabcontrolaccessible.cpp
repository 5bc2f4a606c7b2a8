// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tabcontrolaccessible.h"
#include "app/tabcontrol.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QKeySequence>
#include <QWindow>

namespace {

// The caption as read aloud: "&x" is x, "&&" is a literal '&'.
QString withoutMnemonic(const QString &caption)
{
    QString text;
    text.reserve(caption.size());
    // Each '&' is skipped and the character after it is kept, whatever that character is. So
    // "&Save" gives "Save" and "Tom && Jerry" gives "Tom & Jerry". A '&' at the very end has
    // nothing after it and is dropped, so "A&" gives "A".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            ++i;
            if (i == caption.size())
                break;
        }
        text.append(caption.at(i));
    }
    return text;
}

// One page tab of a TabControl, known by its tab id rather than by its position, so the same
// interface keeps describing the same tab after tabs before it move or go. It holds no text or
// state of its own: every answer is read from the control when asked. Once the id is gone, or the
// control is destroyed and the QPointer turns null, index() is -1 and the interface reports itself
// invalid.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TabAccessible(TabControl *control, quint64 id)
        : m_control(control)
        , m_id(id)
    { }

    // The tab's current position, looked up anew on each call; -1 when the control is gone or no
    // longer has a tab with this id.
    int index() const { return m_control ? m_control->indexOfTab(m_id) : -1; }

    bool isValid() const override { return index() >= 0; }
    // Null, so a tab cannot be matched by object; TabControlAccessible::indexOfChild recognizes it
    // by role and type instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_control ? m_control->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        // The control's interface from QAccessible, which the factory below makes a
        // TabControlAccessible; indexOfChild compares this pointer with itself.
        return m_control ? QAccessible::queryAccessibleInterface(m_control.data()) : nullptr;
    }
    // A tab is a leaf: the page is the control's last child, not a child of the tab.
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const int i = index();
        if (i < 0)
            return {};
        const QString caption = m_control->tabText(i);
        // Name is the caption without mnemonic marks. Accelerator is the key sequence
        // QKeySequence::mnemonic finds in the caption, in the platform's text form. Every other
        // kind of text is empty.
        switch (t) {
        case QAccessible::Name:
            return withoutMnemonic(caption);
        case QAccessible::Accelerator:
            return QKeySequence::mnemonic(caption).toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    // Captions come from the control; a request to set text is ignored.
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        // tabRect is in the control's coordinates and accessibility wants screen coordinates, so
        // the top-left corner is mapped and the size kept.
        const QRect r = m_control->tabRect(i);
        return QRect(m_control->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int i = index();
        // A tab that is gone is reported invalid, with no other flags set.
        if (i < 0) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        // Only the current tab is selected, and it counts as focused only while the control itself
        // has the focus.
        if (i == m_control->currentIndex()) {
            s.selected = true;
            s.focused = m_control->hasFocus();
        }
        // Enabled and visible follow the control as a whole.
        s.disabled = !m_control->isEnabled();
        s.invisible = !m_control->isVisible();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered; every other interface type gives null.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }
    // One action, press, carried out by doAction through the control's selectByUser.
    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString &name) override
    {
        // Any other action name, a destroyed control or a disabled one makes the press do nothing.
        if (name != pressAction() || !m_control || !m_control->isEnabled())
            return;
        // As an event of its own: the change handlers may throw, and their error belongs at
        // the edge of an event, not in the assistive tool's request.
        const QPointer<TabControl> control = m_control;
        // The lambda captures the control and the id by value, not this interface, which
        // TabControlAccessible may delete before the queued call runs. The control is the call's
        // context, so the call is dropped if the control is destroyed first.
        const quint64 id = m_id;
        QMetaObject::invokeMethod(
            control.data(),
            [control, id] {
                // The tab is found again by id when the call runs, since it may have moved or gone
                // (index -1) in between. The control may also have been disabled meanwhile.
                const int i = control->indexOfTab(id);
                if (i >= 0 && control->isEnabled())
                    control->selectByUser(i);
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Null once the control is destroyed; every method checks it, directly or through index().
    QPointer<TabControl> m_control;
    quint64 m_id;
};

// The control as a page tab list. Its children are the tabs in order, 0 to count()-1, and then the
// page, if there is one, at index count(). Tab interfaces are made on first request, kept by tab
// id and registered with QAccessible.
class TabControlAccessible : public QAccessibleWidget
{
public:
    explicit TabControlAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::PageTabList)
    { }
    ~TabControlAccessible() override
    {
        // Deletes every tab interface this list registered, those of removed tabs not yet swept
        // out included.
        for (const QAccessible::Id id : std::as_const(m_tabInterfaces))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The factory makes this only for a TabControl widget, which is what the cast relies on.
    TabControl *control() const { return static_cast<TabControl *>(object()); }

    // Three tabs and a page give 4; three tabs without a page give 3.
    int childCount() const override { return control()->count() + (control()->page() ? 1 : 0); }

    QAccessibleInterface *child(int index) const override
    {
        TabControl *c = control();
        // With three tabs, 0 to 2 are tabs and 3 is the page when there is one; anything else
        // gives null.
        if (index >= 0 && index < c->count())
            return tabInterface(c->tabId(index));
        if (index == c->count() && c->page())
            return QAccessible::queryAccessibleInterface(c->page());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // Tabs have no object, so they are recognized by role and then by type. A page tab whose
        // parent is another list gives -1.
        if (child->role() == QAccessible::PageTab) {
            if (const auto *tab = dynamic_cast<const TabAccessible *>(child))
                return tab->parent() == this ? tab->index() : -1;
            return -1;
        }
        // The page is matched by its object and always sits after the last tab.
        if (child->object() && child->object() == control()->page())
            return control()->count();
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        TabControl *c = control();
        // x and y are screen coordinates, so they are mapped into the control before tabAt and the
        // page's geometry are consulted. A tab wins over the page.
        const QPoint pos = c->mapFromGlobal(QPoint(x, y));
        const int i = c->tabAt(pos);
        if (i >= 0)
            return child(i);
        if (c->page() && c->page()->geometry().contains(pos))
            return QAccessible::queryAccessibleInterface(c->page());
        return nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        TabControl *c = control();
        // While the control has the focus, the focused child is the current tab; otherwise the
        // widget's default answer stands.
        if (c->hasFocus() && c->currentIndex() >= 0)
            return child(c->currentIndex());
        return QAccessibleWidget::focusChild();
    }

private:
    // Returns the one interface kept for a tab id, making and registering it on first request, so
    // a tab keeps the same interface as it moves.
    QAccessibleInterface *tabInterface(quint64 tabId) const
    {
        // accessibleInterface turns the registered id back into the interface.
        const auto found = m_tabInterfaces.constFind(tabId);
        if (found != m_tabInterfaces.cend())
            return QAccessible::accessibleInterface(*found);
        // Interfaces of removed tabs stay until this point; dropping them here keeps their
        // number in proportion to the tabs there are.
        if (m_tabInterfaces.size() > 2 * control()->count() + 8) {
            // For example, with 5 tabs the sweep runs once more than 2·5+8 = 18 interfaces are
            // kept. It deletes those whose id the control no longer has and keeps the rest.
            for (auto it = m_tabInterfaces.begin(); it != m_tabInterfaces.end();) {
                if (control()->indexOfTab(it.key()) < 0) {
                    QAccessible::deleteAccessibleInterface(it.value());
                    it = m_tabInterfaces.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Registration gives QAccessible the interface until deleteAccessibleInterface; the hash
        // keeps only its id.
        auto *tab = new TabAccessible(control(), tabId);
        m_tabInterfaces.insert(tabId, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    // Mutable because child(), a const method, fills it.
    mutable QHash<quint64, QAccessible::Id> m_tabInterfaces;
};

} // namespace

QAccessibleInterface *tabControlAccessibleFactory(const QString &className, QObject *object)
{
    // Answers only for a TabControl widget; null leaves every other class to other factories and
    // Qt's own.
    if (className == QLatin1String("TabControl") && object && object->isWidgetType())
        return new TabControlAccessible(static_cast<QWidget *>(object));
    return nullptr;
}
