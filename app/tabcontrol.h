// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

class QStyleOptionTab;
class QStyleOptionTabWidgetFrame;

// Our own tab control, since QTabBar keeps its tabs on one row: captions on several rows that wrap
// and re-flow with the width, the row of the selected tab always next to the page, one page
// widget below the rows, hot-tracking, arrow keys and Alt+mnemonic selection.
//
// Only the user's changes of the selection are announced: onChanging is asked first and may
// refuse, currentChanged follows. Changes made by the program (setCurrentIndex, addTab,
// removeTab, clear) announce nothing.
class TabControl : public QWidget
{
    Q_OBJECT

public:
    explicit TabControl(QWidget *parent = nullptr);
    ~TabControl() override;

    // Appends a tab and returns its index. The first tab of an empty control becomes the
    // current one. '&' marks the following character as the tab's Alt mnemonic; "&&" is a
    // literal '&'.
    int addTab(const QString &caption);
    // Removing the current tab leaves no tab selected (currentIndex() == -1) until the program
    // selects one; removing one before it keeps the same tab selected.
    void removeTab(int index);
    void clear();
    int count() const { return int(m_tabs.size()); }
    QString tabText(int index) const;
    // A value that the tab carries for its owner, as QTabBar's; null for an index out of range.
    void setTabData(int index, const QVariant &value);
    QVariant tabData(int index) const;
    // A number that stays with a tab for as long as it lives and is never given to another;
    // 0 for an index out of range.
    quint64 tabId(int index) const;
    // The index of the tab with that number, or -1 once it is gone.
    int indexOfTab(quint64 id) const;

    // -1 when no tab is selected.
    int currentIndex() const { return m_current; }
    // A selection made by the program: neither onChanging nor currentChanged. -1 selects none;
    // any other index out of range is ignored.
    void setCurrentIndex(int index);

    // The user's way to change the selection, used by the mouse, the keyboard and assistive
    // tools: asks onChanging, then selects index and emits currentChanged. Answers whether the
    // selection moved. When onChanging throws, nothing has changed and the exception goes on
    // to the caller. A request made while onChanging is still running (it showed a dialog), and
    // a request whose tabs or selection the program changed meanwhile, are dropped.
    bool selectByUser(int index);

    // Asked before the user moves the selection; answering false refuses the change. Unset,
    // every change is allowed.
    std::function<bool()> onChanging;

    // The widget shown in the page area below the tab rows. The control takes it as its child
    // and deletes the page it had before.
    void setPage(QWidget *page);
    QWidget *page() const { return m_page; }
    // The page area inside the frame, in the control's coordinates.
    QRect pageRect() const;

    // Where tab index sits, in the control's coordinates; empty for an index out of range.
    QRect tabRect(int index) const;
    // The tab at pos, or -1.
    int tabAt(const QPoint &pos) const;
    int rowCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // After a change of the selection made by the user.
    void currentChanged(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Tab
    {
        QString caption;
        QVariant data;
        quint64 id = 0; // grows with every tab added, so that the tabs stay sorted by it
        int shortcutId = 0; // of the Alt mnemonic, 0 when the caption marks none
        QSize hint; // text width plus the style's padding
    };
    // Where a tab sits; worked out on demand after the tabs, the selection or the size changed.
    struct Place
    {
        QRect rect;
        int row = 0; // in the order of the tabs, not of the rows on screen
    };

    QSize tabSizeHint(const QString &caption) const;
    void measureTabs();
    void invalidateLayout();
    void ensureLayout() const;
    int flowRows(int width, std::vector<Place> *places = nullptr) const;
    void initStyleOption(QStyleOptionTab *option, int index) const;
    void initFrameOption(QStyleOptionTabWidgetFrame *option) const;
    QMargins frameMargins() const;
    int hoveredIndex() const;
    void updateTabStrip();
    void notifySelection();
    void notifyChildren();

    std::vector<Tab> m_tabs;
    QPointer<QWidget> m_page;
    int m_current = -1;
    int m_rowHeight = 0;
    QPoint m_mousePos { -1, -1 };
    quint64 m_nextId = 1;
    // Counts the program's changes of tabs and selection, so that a user request can tell
    // whether they happened while onChanging ran.
    quint64 m_generation = 0;
    bool m_inChanging = false;

    mutable bool m_layoutDirty = true;
    mutable QSize m_layoutSize;
    mutable std::vector<Place> m_places;
    mutable int m_rowCount = 1;
    mutable int m_tabsHeight = 0; // of all rows together
    mutable QRect m_pageRect;
};
