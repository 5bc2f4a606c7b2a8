// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tabcontrol.h"
#include "app/tabcontrolaccessible.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <algorithm>

TabControl::TabControl(QWidget *parent)
    : QWidget(parent)
{
    // The factory is installed once per process, by the first TabControl built; the function-local
    // static's initialiser runs only on that first pass.
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(tabControlAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleFactoryInstalled);

    // Strong focus lets both Tab and a click give the control the keyboard, which the arrow keys
    // need; mouse tracking delivers moves without a pressed button, for hot-tracking.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The row height starts from a sample caption, so a control with no tabs is already one row
    // high.
    measureTabs();
}

TabControl::~TabControl() = default;

int TabControl::addTab(const QString &caption)
{
    Tab tab;
    tab.caption = caption;
    // Ids only grow, so m_tabs stays sorted by id; erasing keeps that order, and indexOfTab's
    // binary search relies on it.
    tab.id = m_nextId++;
    tab.hint = tabSizeHint(caption);
    // "&Run" yields Alt+R; a caption with only "&&" or no '&' yields none and grabs no shortcut. A
    // window shortcut reaches event() as QEvent::Shortcut from anywhere in the window.
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    if (!mnemonic.isEmpty())
        tab.shortcutId = grabShortcut(mnemonic, Qt::WindowShortcut);
    // The row height only grows here; removing a tab does not shrink it until measureTabs runs on
    // a font or style change.
    m_rowHeight = qMax(m_rowHeight, tab.hint.height());
    m_tabs.push_back(std::move(tab));
    // Every change of tabs or selection bumps the generation, so a selectByUser call that is
    // waiting on onChanging can tell it happened.
    ++m_generation;
    // Only a control that was empty gets a selection: adding to tabs left with none selected after
    // removeTab keeps -1.
    if (m_tabs.size() == 1)
        m_current = 0;
    invalidateLayout();
    updateGeometry();
    notifyChildren();
    return count() - 1;
}

void TabControl::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    // The shortcut is released before the tab goes, so the map holds no id that matches no tab.
    if (m_tabs[size_t(index)].shortcutId)
        releaseShortcut(m_tabs[size_t(index)].shortcutId);
    m_tabs.erase(m_tabs.begin() + index);
    ++m_generation;
    // With current 3, removing tab 1 makes current 2, the same tab; removing tab 3 leaves -1.
    if (index == m_current)
        m_current = -1;
    else if (index < m_current)
        --m_current;
    invalidateLayout();
    updateGeometry();
    notifyChildren();
}

void TabControl::clear()
{
    for (const Tab &tab : m_tabs) {
        if (tab.shortcutId)
            releaseShortcut(tab.shortcutId);
    }
    m_tabs.clear();
    ++m_generation;
    m_current = -1;
    invalidateLayout();
    updateGeometry();
    notifyChildren();
}

QString TabControl::tabText(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_tabs[size_t(index)].caption;
}

void TabControl::setTabData(int index, const QVariant &value)
{
    if (index >= 0 && index < count())
        m_tabs[size_t(index)].data = value;
}

QVariant TabControl::tabData(int index) const
{
    return index >= 0 && index < count() ? m_tabs[size_t(index)].data : QVariant();
}

void TabControl::setCurrentIndex(int index)
{
    if (index < -1 || index >= count())
        return;
    // The bump comes before the equality test, so even reselecting the current tab drops a user
    // request pending in onChanging.
    ++m_generation;
    if (index == m_current)
        return;
    m_current = index;
    // The row of the new tab moves next to the page.
    invalidateLayout();
    notifySelection();
}

bool TabControl::selectByUser(int index)
{
    // m_inChanging refuses requests that arrive while onChanging runs, such as a key handled by a
    // dialog's nested event loop.
    if (index < 0 || index >= count() || index == m_current || m_inChanging)
        return false;
    if (onChanging) {
        const quint64 generation = m_generation;
        // The handler may delete the control; the guarded pointer tells, so no member is touched
        // afterwards.
        const QPointer<TabControl> self(this);
        // A copy, so that a handler that replaces onChanging does not pull itself from under
        // its own feet.
        const std::function<bool()> handler = onChanging;
        m_inChanging = true;
        bool allowed = false;
        try {
            allowed = handler();
        } catch (...) {
            if (self)
                m_inChanging = false;
            throw;
        }
        if (!self)
            return false;
        m_inChanging = false;
        // If the program removed a tab or set the selection while a dialog was open, the request
        // is dropped even when the handler allowed it.
        if (!allowed || generation != m_generation)
            return false;
    }
    // The selection is set before currentChanged, so slots already see the new currentIndex().
    setCurrentIndex(index);
    emit currentChanged(index);
    return true;
}

void TabControl::setPage(QWidget *page)
{
    if (page == m_page)
        return;
    // If the old page was destroyed elsewhere the guarded pointer is null and the delete does
    // nothing.
    delete m_page.data();
    m_page = page;
    if (page) {
        page->setParent(this);
        // pageRect() lays out first, so the new page gets the current page area at once.
        page->setGeometry(pageRect());
        page->show();
    }
    updateGeometry();
    notifyChildren();
}

QRect TabControl::pageRect() const
{
    ensureLayout();
    return m_pageRect;
}

QRect TabControl::tabRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    ensureLayout();
    return m_places[size_t(index)].rect;
}

int TabControl::tabAt(const QPoint &pos) const
{
    ensureLayout();
    for (size_t i = 0; i < m_places.size(); ++i) {
        if (m_places[i].rect.contains(pos))
            return int(i);
    }
    return -1;
}

int TabControl::rowCount() const
{
    ensureLayout();
    return m_rowCount;
}

quint64 TabControl::tabId(int index) const
{
    return index >= 0 && index < count() ? m_tabs[size_t(index)].id : 0;
}

int TabControl::indexOfTab(quint64 id) const
{
    // With ids 1, 2, 4, asking for 3 lands on 4; the id check then answers -1.
    const auto found = std::lower_bound(
        m_tabs.begin(), m_tabs.end(), id, [](const Tab &tab, quint64 key) { return tab.id < key; });
    return found != m_tabs.end() && found->id == id ? int(found - m_tabs.begin()) : -1;
}

QSize TabControl::tabSizeHint(const QString &caption) const
{
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.text = caption;
    const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    const QFontMetrics metrics = fontMetrics();
    // Measuring with TextShowMnemonic leaves the '&' marker out of the width.
    const QSize contents(
        metrics.size(Qt::TextShowMnemonic, caption).width() + hspace, metrics.height() + vspace);
    // The style adds its own margins around the text and padding.
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
}

void TabControl::measureTabs()
{
    // An empty control keeps the height of one row, so that the page does not jump when the
    // first tab arrives.
    m_rowHeight = tabSizeHint(QStringLiteral("X")).height();
    for (Tab &tab : m_tabs) {
        tab.hint = tabSizeHint(tab.caption);
        m_rowHeight = qMax(m_rowHeight, tab.hint.height());
    }
}

void TabControl::invalidateLayout()
{
    // The dirty flag lets only one LayoutRequest be posted per burst of changes.
    if (!m_layoutDirty) {
        m_layoutDirty = true;
        // Many changes in a row (a whole task list added) cost one layout, done when someone
        // asks or when this arrives.
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    update();
}

void TabControl::ensureLayout() const
{
    // A hidden control is resized without a resize event, hence the check of the size.
    if (!m_layoutDirty && m_layoutSize == size())
        return;
    m_layoutDirty = false;
    m_layoutSize = size();

    m_places.resize(m_tabs.size());
    // A width under 1 is taken as 1: every tab then gets a row of its own, one pixel wide.
    m_rowCount = flowRows(qMax(1, width()), &m_places);

    // The row of the selected tab sits next to the page; the others keep their cyclic order
    // above it, as the rows of a card index that was turned.
    const int selectedRow = m_current >= 0 ? m_places[size_t(m_current)].row : 0;
    for (Place &place : m_places) {
        // With 3 rows and the selection in row 1, row 1 goes to the bottom (top 2 × height), row 2
        // to the middle and row 0 to the top.
        const int fromPage = (place.row - selectedRow + m_rowCount) % m_rowCount;
        place.rect.moveTop((m_rowCount - 1 - fromPage) * m_rowHeight);
    }
    m_tabsHeight = m_rowCount * m_rowHeight;

    QStyleOptionTabWidgetFrame frame;
    initFrameOption(&frame);
    // The style places the page below the full height of all rows.
    m_pageRect = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &frame, this);
    // Geometry is set only when it changed, so a layout does not cause a resize of the page for
    // nothing.
    if (m_page && m_page->geometry() != m_pageRect)
        m_page->setGeometry(m_pageRect);
}

// Rows fill from left to right in the order of the tabs; a tab wider than the control gets a row
// of its own and is cut to its width. Answers the number of rows and, given places, puts each
// tab's place there, every row at the top.
int TabControl::flowRows(int width, std::vector<Place> *places) const
{
    int row = 0;
    int x = 0;
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        // At width 300 with hints 120, 120, 120: the third tab would end at 360, so it starts row
        // 1 and 2 rows are answered.
        const int w = qMin(m_tabs[i].hint.width(), width);
        // Checking x > 0 keeps a tab at the start of a row from wrapping, so no row is left empty.
        if (x > 0 && x + w > width) {
            ++row;
            x = 0;
        }
        if (places)
            (*places)[i] = { QRect(x, 0, w, m_rowHeight), row };
        x += w;
    }
    return row + 1;
}

void TabControl::initFrameOption(QStyleOptionTabWidgetFrame *option) const
{
    option->initFrom(this);
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option->shape = QTabBar::RoundedNorth;
    option->tabBarSize = QSize(width(), m_tabsHeight);
    option->tabBarRect = QRect(0, 0, width(), m_tabsHeight);
    // frameMargins runs from sizeHint, possibly before any layout has sized m_places, hence the
    // bounds check.
    if (m_current >= 0 && size_t(m_current) < m_places.size())
        option->selectedTabRect = m_places[size_t(m_current)].rect;
}

void TabControl::initStyleOption(QStyleOptionTab *option, int index) const
{
    const Tab &tab = m_tabs[size_t(index)];
    const Place &place = m_places[size_t(index)];
    option->initFrom(this);
    // initFrom copies the widget's focus and hover; they are set again below only for the selected
    // and the hovered tab.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option->rect = place.rect;
    option->shape = QTabBar::RoundedNorth;
    option->text = tab.caption;
    option->features |= QStyleOptionTab::HasFrame;
    if (index == m_current) {
        option->state |= QStyle::State_Selected;
        if (hasFocus())
            option->state |= QStyle::State_HasFocus;
    }
    if (index == hoveredIndex()) {
        option->state |= QStyle::State_MouseOver;
        // Not every style shows a hot tab (Fusion does not), so the caption of the tab under the
        // mouse takes the link colour, as a hot-tracked tab would, and an
        // unselected face lightens a little.
        const QColor hot = option->palette.color(QPalette::Link);
        option->palette.setColor(QPalette::WindowText, hot);
        option->palette.setColor(QPalette::ButtonText, hot);
        if (index != m_current)
            option->palette.setColor(
                QPalette::Button, option->palette.color(QPalette::Button).lighter(106));
    }

    // First and last are judged within the tab's own row, so each wrapped row is drawn as a strip
    // of its own.
    const bool first = index == 0 || m_places[size_t(index - 1)].row != place.row;
    const bool last = index + 1 == count() || m_places[size_t(index + 1)].row != place.row;
    option->position = first && last ? QStyleOptionTab::OnlyOneTab
        : first                      ? QStyleOptionTab::Beginning
        : last                       ? QStyleOptionTab::End
                                     : QStyleOptionTab::Middle;
    // A neighbour counts as adjacent only on the same row; the selected tab on another row leaves
    // NotAdjacent.
    if (!first && index - 1 == m_current)
        option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    else if (!last && index + 1 == m_current)
        option->selectedPosition = QStyleOptionTab::NextIsSelected;
    else
        option->selectedPosition = QStyleOptionTab::NotAdjacent;

    // A place narrower than the hint means flowRows cut the tab to the control's width; its
    // caption is elided to the style's text area.
    if (place.rect.width() < tab.hint.width()) {
        const QRect textRect = style()->subElementRect(QStyle::SE_TabBarTabText, option, this);
        option->text = fontMetrics().elidedText(
            tab.caption, Qt::ElideRight, textRect.width(), Qt::TextShowMnemonic);
    }
}

int TabControl::hoveredIndex() const
{
    // After leaveEvent the position is (-1, -1), which the rect test rejects.
    if (!isEnabled() || !underMouse() || !rect().contains(m_mousePos))
        return -1;
    return tabAt(m_mousePos);
}

void TabControl::updateTabStrip()
{
    ensureLayout();
    // A little below the rows too: styles draw the selected tab over the frame's edge.
    update(0, 0, width(), m_tabsHeight + 4);
}

QMargins TabControl::frameMargins() const
{
    // The frame's share around the page as the style lays it out, the top one counted from the
    // bottom of the tab rows.
    const QRect sample(0, 0, 1000, 1000);
    QStyleOptionTabWidgetFrame frame;
    initFrameOption(&frame);
    frame.rect = sample;
    frame.tabBarSize = QSize(sample.width(), m_rowHeight);
    frame.tabBarRect = QRect(0, 0, sample.width(), m_rowHeight);
    frame.selectedTabRect = QRect();
    const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &frame, this);
    return QMargins(contents.left(), contents.top() - m_rowHeight,
        sample.right() - contents.right(), sample.bottom() - contents.bottom());
}

QSize TabControl::sizeHint() const
{
    ensurePolished();
    int widest = 0;
    for (const Tab &tab : m_tabs)
        widest = qMax(widest, tab.hint.width());
    // expandedTo turns a page's invalid (-1, -1) hint into zero; without a page a 200 × 100 area
    // is assumed.
    const QSize page = m_page ? m_page->sizeHint().expandedTo(QSize(0, 0)) : QSize(200, 100);
    const QMargins frame = frameMargins();
    const int w = qMax(widest, page.width() + frame.left() + frame.right());
    // Rows are counted at the hinted width without filling any places.
    return QSize(w, flowRows(w) * m_rowHeight + frame.top() + page.height() + frame.bottom());
}

QSize TabControl::minimumSizeHint() const
{
    ensurePolished();
    const QSize page = m_page ? m_page->minimumSizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
    const QMargins frame = frameMargins();
    // Room for one tab cut down to a few letters.
    const int w = qMax(tabSizeHint(QStringLiteral("XX\u2026")).width(),
        page.width() + frame.left() + frame.right());
    // The minimum height allows a single row, since a width that fits every tab on one row may be
    // given.
    return QSize(w, m_rowHeight + frame.top() + page.height() + frame.bottom());
}

bool TabControl::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // The request posted by invalidateLayout; if something already asked for the layout,
        // ensureLayout returns at once.
        ensureLayout();
        break;
    case QEvent::Shortcut: {
        const int id = static_cast<QShortcutEvent *>(event)->shortcutId();
        for (size_t i = 0; i < m_tabs.size(); ++i) {
            if (m_tabs[i].shortcutId == id) {
                // Also when ambiguous: the shortcut map hands a key that several tabs (or other
                // controls) share to each of them in turn.
                selectByUser(int(i));
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void TabControl::paintEvent(QPaintEvent *)
{
    ensureLayout();
    QPainter painter(this);

    QStyleOptionTabWidgetFrame frame;
    initFrameOption(&frame);
    // The frame is drawn around the pane only, below the rows that the selected tab's rect
    // overlaps.
    frame.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &frame, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);

    // The selected tab last, so that it covers its neighbours and the frame's edge.
    QStyleOptionTab option;
    for (int i = 0; i < count(); ++i) {
        if (i == m_current)
            continue;
        initStyleOption(&option, i);
        style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    }
    if (m_current >= 0) {
        initStyleOption(&option, m_current);
        style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    }
}

void TabControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout is done at once, not on the posted request, so the page follows the resize in the
    // same pass.
    invalidateLayout();
    ensureLayout();
}

void TabControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int i = tabAt(event->position().toPoint());
        if (i >= 0) {
            // The press is accepted even when onChanging refuses, so it does not reach the parent.
            event->accept();
            selectByUser(i);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TabControl::mouseMoveEvent(QMouseEvent *event)
{
    // Only a change of the hovered tab repaints the strip, not every mouse move.
    const int before = hoveredIndex();
    m_mousePos = event->position().toPoint();
    if (hoveredIndex() != before)
        updateTabStrip();
    QWidget::mouseMoveEvent(event);
}

void TabControl::leaveEvent(QEvent *event)
{
    // Setting (-1, -1) makes hoveredIndex answer -1, so the hot tab clears.
    m_mousePos = QPoint(-1, -1);
    updateTabStrip();
    QWidget::leaveEvent(event);
}

void TabControl::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is ignored, so keypad arrows act as the others.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    int step = 0;
    bool wrap = false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // An arrow with any modifier gives step 0 and goes on to QWidget unhandled.
        step = modifiers == Qt::NoModifier ? -1 : 0;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = modifiers == Qt::NoModifier ? 1 : 0;
        break;
    case Qt::Key_Tab:
        step = modifiers == Qt::ControlModifier ? 1 : 0;
        wrap = true;
        break;
    case Qt::Key_Backtab:
        // Shift+Tab arrives as Key_Backtab with Shift still set, hence both modifiers.
        step = modifiers == (Qt::ControlModifier | Qt::ShiftModifier) ? -1 : 0;
        wrap = true;
        break;
    default:
        break;
    }
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int n = count();
    if (n == 0)
        return;
    int target;
    // With nothing selected Left picks the last tab. With 4 tabs and current 3, Ctrl+Tab gives (3
    // + 1 + 4) % 4 = 0, while Right stays at 3, which selectByUser refuses.
    if (m_current < 0)
        target = step > 0 ? 0 : n - 1;
    else if (wrap)
        target = (m_current + step + n) % n;
    else
        target = qBound(0, m_current + step, n - 1);
    selectByUser(target);
}

void TabControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    updateTabStrip();
    // Assistive tools are told which tab holds the focus, not only the control.
    if (QAccessible::isActive() && m_current >= 0) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_current);
        QAccessible::updateAccessibility(&focus);
    }
}

void TabControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    updateTabStrip();
}

void TabControl::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // Font or style changes alter every hint; measureTabs recomputes them and the row height
        // before the new layout.
        measureTabs();
        invalidateLayout();
        updateGeometry();
        break;
    case QEvent::EnabledChange:
        // hoveredIndex depends on isEnabled, so the hot tab may appear or vanish.
        updateTabStrip();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TabControl::notifySelection()
{
    if (!QAccessible::isActive() || m_current < 0)
        return;
    // The focus moves to the new tab only when the control has the keyboard; the selection event
    // goes out either way.
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_current);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(m_current);
    QAccessible::updateAccessibility(&selection);
}

void TabControl::notifyChildren()
{
    if (!QAccessible::isActive())
        return;
    // ObjectReorder has assistive tools read the list of tabs and the page again.
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}
