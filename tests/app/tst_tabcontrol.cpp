// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tabcontrol.h"
#include "platform/error.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

// A window with a tab control whose page is an editor, as the main window uses it, and a log
// of the notifications in the order they came.
struct Window
{
    // The control is a child of top, so Qt deletes it with the window. memo starts without a
    // parent and is given to the control as its page in the constructor.
    QWidget top;
    TabControl *tabs = new TabControl(&top);
    QPlainTextEdit *memo = new QPlainTextEdit;
    // Entries are "changing N" from onChanging, with the index still current when it is asked, and
    // "changed N" from currentChanged, with the new index. Tests compare the whole list, so both
    // the order and the count of entries matter.
    QStringList log;

    explicit Window(const QStringList &captions = {})
    {
        tabs->setPage(memo);
        for (const QString &caption : captions)
            tabs->addTab(caption);
        // The default handler allows every change and only records it. Tests that need a refusal,
        // an exception or a nested request replace onChanging after construction.
        tabs->onChanging = [this] {
            log << QStringLiteral("changing %1").arg(tabs->currentIndex());
            return true;
        };
        // Using tabs as the context object ties the connection's lifetime to the control.
        QObject::connect(tabs, &TabControl::currentChanged, tabs,
            [this](int index) { log << QStringLiteral("changed %1").arg(index); });
    }

    // Window and control are given the same size so that tab rectangles match what is on screen.
    // The boolean result lets callers fail early when the window never becomes active, because
    // focus and keyboard shortcuts depend on an active window.
    bool showActive(int width, int height)
    {
        top.resize(width, height);
        tabs->setGeometry(0, 0, width, height);
        top.show();
        top.activateWindow();
        return QTest::qWaitForWindowActive(&top);
    }
};

// For example, numbered(3) gives "Task 0", "Task 1" and "Task 2". The captions differ only in
// their number, and the layout tests compare every tab's width with tab 0's.
static QStringList numbered(int n, const QString &stem = QStringLiteral("Task"))
{
    QStringList captions;
    for (int i = 0; i < n; ++i)
        captions << QStringLiteral("%1 %2").arg(stem).arg(i);
    return captions;
}

// The width of a tab with its caption uncut.
static int naturalWidth(TabControl *tabs, int index)
{
    // The control is widened to 4000 so that no caption is cut. It is then put back to its old
    // size, so calling this leaves the layout the caller sets afterwards unchanged.
    const QSize size = tabs->size();
    tabs->resize(4000, size.height());
    const int width = tabs->tabRect(index).width();
    tabs->resize(size);
    return width;
}

// The rows on screen, from the top, as lists of tab indexes.
static QList<QList<int>> rowsOnScreen(const TabControl &tabs)
{
    QMap<int, QList<int>> byTop;
    for (int i = 0; i < tabs.count(); ++i)
        byTop[tabs.tabRect(i).top()] << i;
    return byTop.values();
}

class TestTabControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tabsWrapIntoRowsWithinTheControl();
    void rowsReflowWhenTheWidthChanges();
    void aTabWiderThanTheControlHasARowOfItsOwn();
    void theSizeHintHasRoomForEveryRow();
    void theSelectedRowSitsNextToThePage();
    void programChangesAnnounceNothing();
    void removingTabsKeepsTheSelectionOnItsTab();

    void arrowKeysMoveTheSelection_data();
    void arrowKeysMoveTheSelection();
    void ctrlTabWrapsAround();
    void aClickOnATabSelectsIt();
    void altMnemonicSelectsFromAnywhereInTheWindow();
    void aDisabledControlIgnoresMnemonicsAndKeys();

    void aRefusedChangeLeavesTheSelection();
    void aThrowingHandlerLeavesTheSelection();
    void requestsDuringTheHandlerAreDropped();

    void assistiveToolsSeeATabListWithPageTabs();
    void assistivePressSelectsAsTheUser();
};

void TestTabControl::initTestCase()
{
    // One fixed style gives the same tab metrics, and so the same row counts, on every platform
    // these tests run on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestTabControl::tabsWrapIntoRowsWithinTheControl()
{
    Window w(numbered(7));
    const int tabWidth = naturalWidth(w.tabs, 0);
    QVERIFY(tabWidth > 0);
    // Room for two and a half tabs: two to a row.
    w.tabs->resize(tabWidth * 5 / 2, 300);

    // Seven tabs at two to a row make rows of 2, 2, 2 and 1, so four rows.
    QCOMPARE(w.tabs->rowCount(), 4);
    const QRect inside = w.tabs->rect();
    for (int i = 0; i < w.tabs->count(); ++i) {
        const QRect r = w.tabs->tabRect(i);
        // Each tab must lie wholly inside the control, keep its natural width, overlap no earlier
        // tab, and be found by tabAt at its own centre. Hit-testing must agree with the drawn
        // geometry.
        QVERIFY2(inside.contains(r), qPrintable(QStringLiteral("tab %1 sticks out").arg(i)));
        QCOMPARE(r.width(), tabWidth);
        for (int j = 0; j < i; ++j)
            QVERIFY2(!r.intersects(w.tabs->tabRect(j)),
                qPrintable(QStringLiteral("tabs %1 and %2 overlap").arg(j).arg(i)));
        QCOMPARE(w.tabs->tabAt(r.center()), i);
    }
    // Each row is filled from the left in the order of the tabs.
    for (const QList<int> &row : rowsOnScreen(*w.tabs)) {
        // A row starts at the left edge, and each next tab begins on the pixel after the previous
        // one's right edge, leaving no gap.
        QCOMPARE(w.tabs->tabRect(row.first()).left(), 0);
        for (qsizetype k = 1; k < row.size(); ++k) {
            QCOMPARE(row[k], row[k - 1] + 1);
            QCOMPARE(w.tabs->tabRect(row[k]).left(), w.tabs->tabRect(row[k - 1]).right() + 1);
        }
    }
    // The page lies below all rows.
    for (int i = 0; i < w.tabs->count(); ++i)
        QVERIFY(w.tabs->pageRect().top() > w.tabs->tabRect(i).bottom() - 3);
    // The control places its page widget exactly on pageRect. The check above allows the page to
    // start up to two pixels above a tab's bottom edge, so the selected tab can join the page
    // frame.
    QCOMPARE(w.memo->geometry(), w.tabs->pageRect());
}

void TestTabControl::rowsReflowWhenTheWidthChanges()
{
    Window w(numbered(6));
    const int tabWidth = naturalWidth(w.tabs, 0);
    w.tabs->resize(tabWidth * 2, 300);
    // Six tabs at two, three and six per row give 3, 2 and 1 rows.
    QCOMPARE(w.tabs->rowCount(), 3);
    const QRect narrowPage = w.tabs->pageRect();

    w.tabs->resize(tabWidth * 3, 300);
    QCOMPARE(w.tabs->rowCount(), 2);
    QVERIFY(w.tabs->pageRect().top() < narrowPage.top());
    QCOMPARE(w.memo->geometry(), w.tabs->pageRect());

    w.tabs->resize(tabWidth * 6, 300);
    QCOMPARE(w.tabs->rowCount(), 1);

    w.tabs->resize(tabWidth * 2, 300);
    QCOMPARE(w.tabs->rowCount(), 3);
    // Going back to the first width restores the same page rectangle, so the layout depends on the
    // width alone and not on earlier sizes.
    QCOMPARE(w.tabs->pageRect(), narrowPage);
}

void TestTabControl::aTabWiderThanTheControlHasARowOfItsOwn()
{
    Window w({ QStringLiteral("a"), QStringLiteral("一个很长很长很长很长很长很长的任务名称"),
        QStringLiteral("b") });
    // At 120 pixels the long caption cannot share a row. It is clamped to the full width at the
    // left edge rather than sticking out. Because it sits between "a" and "b" in order, each of
    // them also ends up alone, giving three rows.
    w.tabs->resize(120, 200);
    QCOMPARE(w.tabs->rowCount(), 3);
    QCOMPARE(w.tabs->tabRect(1).left(), 0);
    QCOMPARE(w.tabs->tabRect(1).width(), 120);
}

// At the width it asks for, the control has the rows its tabs wrap into and still the page's
// own size hint below them.
void TestTabControl::theSizeHintHasRoomForEveryRow()
{
    Window w(numbered(12));
    const QSize hint = w.tabs->sizeHint();
    w.tabs->resize(hint);
    QVERIFY(w.tabs->rowCount() > 1);
    // The page gets exactly the editor's preferred size, not merely at least that size.
    QCOMPARE(w.tabs->pageRect().size(), w.memo->sizeHint());
}

void TestTabControl::theSelectedRowSitsNextToThePage()
{
    Window w(numbered(6));
    const int tabWidth = naturalWidth(w.tabs, 0);
    w.tabs->resize(tabWidth * 2, 300);
    const QList<QList<int>> before = rowsOnScreen(*w.tabs);
    // With tab 0 current, its row is at the bottom next to the page. Read bottom-up, the rows run
    // {0,1}, {2,3}, {4,5}.
    QCOMPARE(before, (QList<QList<int>> { { 4, 5 }, { 2, 3 }, { 0, 1 } }));

    // Selecting a tab of the middle row turns the rows: it comes down to the page and the
    // rows keep their cyclic order above it.
    w.tabs->setCurrentIndex(3);
    // Bottom-up the rows are now {2,3}, {4,5}, {0,1}. This is the same cycle, rotated to start at
    // the selected row.
    QCOMPARE(rowsOnScreen(*w.tabs), (QList<QList<int>> { { 0, 1 }, { 4, 5 }, { 2, 3 } }));
    for (int i = 0; i < w.tabs->count(); ++i)
        QVERIFY(w.tabs->tabRect(3).bottom() >= w.tabs->tabRect(i).bottom());
    QVERIFY(w.tabs->pageRect().top() > w.tabs->tabRect(3).bottom() - 3);
    // The gap between the selected row and the page is under eight pixels, and the overlap is at
    // most two.
    QVERIFY(w.tabs->pageRect().top() - w.tabs->tabRect(3).bottom() < 8);

    // Tab 5 is in row {4,5}, so bottom-up the rows become {4,5}, {0,1}, {2,3}.
    QVERIFY(w.tabs->selectByUser(5));
    QCOMPARE(rowsOnScreen(*w.tabs), (QList<QList<int>> { { 2, 3 }, { 0, 1 }, { 4, 5 } }));
}

void TestTabControl::programChangesAnnounceNothing()
{
    // A window built without captions has an empty control with no selection.
    Window w;
    QSignalSpy changed(w.tabs, &TabControl::currentChanged);
    QCOMPARE(w.tabs->currentIndex(), -1);
    QCOMPARE(w.tabs->addTab(QStringLiteral("first")), 0);
    QCOMPARE(w.tabs->currentIndex(), 0); // the first tab of an empty control
    QCOMPARE(w.tabs->addTab(QStringLiteral("second")), 1);
    QCOMPARE(w.tabs->currentIndex(), 0);
    w.tabs->setCurrentIndex(1);
    QCOMPARE(w.tabs->currentIndex(), 1);
    // An index past the last tab is ignored, and the selection stays on 1.
    w.tabs->setCurrentIndex(7);
    QCOMPARE(w.tabs->currentIndex(), 1);
    // Minus one is accepted and clears the selection.
    w.tabs->setCurrentIndex(-1);
    QCOMPARE(w.tabs->currentIndex(), -1);
    w.tabs->setCurrentIndex(0);
    w.tabs->removeTab(1);
    w.tabs->clear();
    QCOMPARE(w.tabs->count(), 0);
    QCOMPARE(w.tabs->currentIndex(), -1);
    QCOMPARE(changed.count(), 0);
    // None of these program calls asks onChanging, so the log stays empty as well.
    QCOMPARE(w.log, QStringList());
}

void TestTabControl::removingTabsKeepsTheSelectionOnItsTab()
{
    Window w(numbered(4));
    for (int i = 0; i < 4; ++i)
        w.tabs->setTabData(i, QByteArray("task-") + QByteArray::number(i));
    w.tabs->setCurrentIndex(2);
    // Tab 0 is removed before the selected tab, so the selection moves down to index 1 with its
    // tab.
    w.tabs->removeTab(0);
    // Each tab's data goes with it.
    QCOMPARE(w.tabs->tabData(1).toByteArray(), QByteArray("task-2"));
    QCOMPARE(w.tabs->currentIndex(), 1);
    QCOMPARE(w.tabs->tabText(1), QStringLiteral("Task 2"));
    // Index 2 is now "Task 3", after the selection, so the current index does not move.
    w.tabs->removeTab(2);
    QCOMPARE(w.tabs->currentIndex(), 1);
    w.tabs->removeTab(1);
    // Removing the selected tab leaves no selection; no neighbour is selected instead.
    QCOMPARE(w.tabs->currentIndex(), -1);
    QCOMPARE(w.tabs->count(), 1);
    QCOMPARE(w.tabs->tabText(0), QStringLiteral("Task 1"));
    // Out-of-range indexes give an empty caption and null data instead of failing.
    QCOMPARE(w.tabs->tabText(5), QString());
    QCOMPARE(w.tabs->tabData(0).toByteArray(), QByteArray("task-1"));
    QVERIFY(w.tabs->tabData(5).isNull());
    w.tabs->addTab(QStringLiteral("new"));
    // A new tab starts with null data. It does not take over the data of a slot that was removed
    // earlier.
    QVERIFY(w.tabs->tabData(1).isNull());
}

void TestTabControl::arrowKeysMoveTheSelection_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    // Right and Down step forward, and Left and Up step back. Neither wraps at the ends. With
    // nothing selected, Right goes to the first tab and Left to the last.
    QTest::newRow("right") << 1 << int(Qt::Key_Right) << 2;
    QTest::newRow("down") << 1 << int(Qt::Key_Down) << 2;
    QTest::newRow("left") << 1 << int(Qt::Key_Left) << 0;
    QTest::newRow("up") << 1 << int(Qt::Key_Up) << 0;
    QTest::newRow("left at the first tab") << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("right at the last tab") << 3 << int(Qt::Key_Right) << 3;
    QTest::newRow("right with none selected") << -1 << int(Qt::Key_Right) << 0;
    QTest::newRow("left with none selected") << -1 << int(Qt::Key_Left) << 3;
}

void TestTabControl::arrowKeysMoveTheSelection()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    Window w(numbered(4));
    w.tabs->setCurrentIndex(from);
    QTest::keyClick(w.tabs, Qt::Key(key));
    QCOMPARE(w.tabs->currentIndex(), to);
    // A key that would not move the selection asks no handler and leaves the log empty. For
    // example, from 1 with Right the log is "changing 1", "changed 2". From -1 it begins with
    // "changing -1".
    const QStringList expected = from == to ? QStringList()
                                            : QStringList { QStringLiteral("changing %1").arg(from),
                                                  QStringLiteral("changed %1").arg(to) };
    QCOMPARE(w.log, expected);
}

void TestTabControl::ctrlTabWrapsAround()
{
    Window w(numbered(3));
    // Ctrl+Tab is only delivered to a focused widget in an active window.
    QVERIFY(w.showActive(400, 200));
    w.tabs->setFocus();
    w.tabs->setCurrentIndex(2);
    // From the last tab, Ctrl+Tab wraps to 0. Ctrl+Shift+Backtab from 0 then wraps back to 2.
    QTest::keyClick(w.tabs, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.tabs->currentIndex(), 0);
    QTest::keyClick(w.tabs, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.tabs->currentIndex(), 2);
    QCOMPARE(w.log, (QStringList { "changing 2", "changed 0", "changing 0", "changed 2" }));
    // Tab without Ctrl still moves the focus on.
    QTest::keyClick(w.tabs, Qt::Key_Tab);
    QCOMPARE(w.tabs->currentIndex(), 2);
    QVERIFY(!w.tabs->hasFocus());
}

void TestTabControl::aClickOnATabSelectsIt()
{
    Window w(numbered(6));
    // At two tab widths, six tabs fill three rows, so tab 4 lies in a row away from the page.
    QVERIFY(w.showActive(naturalWidth(w.tabs, 0) * 2, 300));
    QCOMPARE(w.tabs->rowCount(), 3);

    QTest::mouseClick(w.tabs, Qt::LeftButton, {}, w.tabs->tabRect(4).center());
    QCOMPARE(w.tabs->currentIndex(), 4);
    // The handler sees the old index 0. The click also gives the control focus.
    QCOMPARE(w.log, (QStringList { "changing 0", "changed 4" }));
    QVERIFY(w.tabs->hasFocus());

    // The current tab, the page and the right button change nothing.
    w.log.clear();
    QTest::mouseClick(w.tabs, Qt::LeftButton, {}, w.tabs->tabRect(4).center());
    QTest::mouseClick(w.tabs, Qt::LeftButton, {}, w.tabs->pageRect().center());
    QTest::mouseClick(w.tabs, Qt::RightButton, {}, w.tabs->tabRect(1).center());
    QCOMPARE(w.tabs->currentIndex(), 4);
    QCOMPARE(w.log, QStringList());
}

void TestTabControl::altMnemonicSelectsFromAnywhereInTheWindow()
{
    // The mnemonics are M, W and E. In "R&&D" the doubled ampersand is shown as a literal
    // ampersand.
    Window w({ QStringLiteral("&Morning"), QStringLiteral("工作(&W)"), QStringLiteral("R&&D"),
        QStringLiteral("&evening") });
    QVERIFY(w.showActive(400, 200));
    w.memo->setFocus();
    QVERIFY(w.memo->hasFocus());

    // The key is sent to the editor, so the mnemonic works for the whole window, not just for the
    // focused control.
    QTest::keyClick(w.memo, Qt::Key_W, Qt::AltModifier);
    QCOMPARE(w.tabs->currentIndex(), 1);
    QTest::keyClick(w.memo, Qt::Key_E, Qt::AltModifier);
    QCOMPARE(w.tabs->currentIndex(), 3);
    QCOMPARE(w.log, (QStringList { "changing 0", "changed 1", "changing 1", "changed 3" }));

    // "&&" is a literal ampersand, not a mnemonic.
    QTest::keyClick(w.memo, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(w.tabs->currentIndex(), 3);

    // A removed tab's mnemonic goes with it; the others follow their tabs to new indexes.
    w.tabs->removeTab(1);
    QTest::keyClick(w.memo, Qt::Key_W, Qt::AltModifier);
    // No tab has W any more, so the selection stays on "&evening", which has moved from index 3 to
    // 2.
    QCOMPARE(w.tabs->currentIndex(), 2);
    QTest::keyClick(w.memo, Qt::Key_M, Qt::AltModifier);
    QCOMPARE(w.tabs->currentIndex(), 0);
    QVERIFY(w.memo->hasFocus());
    // Nor does the removed tab still claim its key, which would make it ambiguous.
    QShortcut other(QKeySequence(Qt::ALT | Qt::Key_W), &w.top);
    QSignalSpy activated(&other, &QShortcut::activated);
    QTest::keyClick(w.memo, Qt::Key_W, Qt::AltModifier);
    QTest::keyClick(w.memo, Qt::Key_W, Qt::AltModifier);
    QCOMPARE(activated.count(), 2);
}

void TestTabControl::aDisabledControlIgnoresMnemonicsAndKeys()
{
    Window w({ QStringLiteral("&one"), QStringLiteral("&two") });
    QVERIFY(w.showActive(400, 200));
    QPlainTextEdit other(&w.top);
    other.show();
    other.setFocus();
    // While disabled, the control reacts neither to its mnemonic from another widget nor to a
    // click on a tab, and asks no handler.
    w.tabs->setEnabled(false);
    QTest::keyClick(&other, Qt::Key_T, Qt::AltModifier);
    QTest::mouseClick(w.tabs, Qt::LeftButton, {}, w.tabs->tabRect(1).center());
    QCOMPARE(w.tabs->currentIndex(), 0);
    QCOMPARE(w.log, QStringList());

    w.tabs->setEnabled(true);
    // Enabling the control again brings its mnemonics back.
    QTest::keyClick(&other, Qt::Key_T, Qt::AltModifier);
    QCOMPARE(w.tabs->currentIndex(), 1);
}

void TestTabControl::aRefusedChangeLeavesTheSelection()
{
    Window w(numbered(3));
    QSignalSpy changed(w.tabs, &TabControl::currentChanged);
    int asked = 0;
    w.tabs->onChanging = [&] {
        ++asked;
        return false;
    };
    QVERIFY(!w.tabs->selectByUser(2));
    QTest::keyClick(w.tabs, Qt::Key_Right);
    // Both the programmatic user request and the arrow key ask the handler once. The refusal makes
    // selectByUser return false, and nothing changes.
    QCOMPARE(asked, 2);
    QCOMPARE(w.tabs->currentIndex(), 0);
    QCOMPARE(changed.count(), 0);

    // Unset, every change is allowed.
    w.tabs->onChanging = nullptr;
    QVERIFY(w.tabs->selectByUser(2));
    QCOMPARE(changed.count(), 1);
    // The signal carries the newly selected index.
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
}

void TestTabControl::aThrowingHandlerLeavesTheSelection()
{
    Window w(numbered(6));
    w.tabs->resize(naturalWidth(w.tabs, 0) * 2, 300);
    // The row order is recorded before the failing request, to show that no row was turned.
    const QList<QList<int>> rows = rowsOnScreen(*w.tabs);
    QSignalSpy changed(w.tabs, &TabControl::currentChanged);
    w.tabs->onChanging = []() -> bool { throw Error("File access denied"); };

    try {
        w.tabs->selectByUser(4);
        QFAIL("the handler's error did not reach the caller");
    } catch (const Error &error) {
        // The handler's exception passes unchanged through selectByUser to the caller.
        QCOMPARE(error.text(), QStringLiteral("File access denied"));
    }
    QCOMPARE(w.tabs->currentIndex(), 0);
    QCOMPARE(rowsOnScreen(*w.tabs), rows);
    QCOMPARE(changed.count(), 0);

    // Nothing is left half done: the next request is asked again and goes through.
    int asked = 0;
    w.tabs->onChanging = [&] {
        ++asked;
        return true;
    };
    QVERIFY(w.tabs->selectByUser(4));
    // After the exception no request is left pending or blocked. The next one asks the handler
    // exactly once and goes through.
    QCOMPARE(asked, 1);
    QCOMPARE(changed.count(), 1);
}

void TestTabControl::requestsDuringTheHandlerAreDropped()
{
    Window w(numbered(4));
    QSignalSpy changed(w.tabs, &TabControl::currentChanged);

    // A second request while the handler runs (as from a click while it shows a dialog).
    bool nested = true;
    w.tabs->onChanging = [&] {
        // While the outer request is in its handler, a nested selectByUser returns false and is
        // discarded. Only the outer request, to tab 1, takes effect and emits once.
        nested = w.tabs->selectByUser(3);
        return true;
    };
    QVERIFY(w.tabs->selectByUser(1));
    QVERIFY(!nested);
    QCOMPARE(w.tabs->currentIndex(), 1);
    QCOMPARE(changed.count(), 1);

    // The program changes the tabs meanwhile: the user's request no longer means what it did.
    w.tabs->onChanging = [&] {
        w.tabs->removeTab(0);
        return true;
    };
    // Removing tab 0 inside the handler moves the selected "Task 1" to index 0. The pending
    // request for index 2 is then dropped, and selectByUser returns false.
    QVERIFY(!w.tabs->selectByUser(2));
    QCOMPARE(w.tabs->currentIndex(), 0);
    QCOMPARE(w.tabs->tabText(0), QStringLiteral("Task 1"));
    QCOMPARE(changed.count(), 1);
}

void TestTabControl::assistiveToolsSeeATabListWithPageTabs()
{
    const QStringList captions { QStringLiteral("&Morning"), QStringLiteral("工作 任务"),
        QStringLiteral("R&&D"), QStringLiteral("..\"hidden\"") };
    const QStringList names { QStringLiteral("Morning"), QStringLiteral("工作 任务"),
        QStringLiteral("R&D"), QStringLiteral("..\"hidden\"") };
    Window w(captions);
    // The window is shown because the accessible rectangles are compared in global screen
    // coordinates through mapToGlobal.
    QVERIFY(w.showActive(140, 200));
    w.tabs->setCurrentIndex(2);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w.tabs);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    // Each tab is a child of the list in tab order, and the page is one extra, last child.
    QCOMPARE(list->childCount(), w.tabs->count() + 1);
    for (int i = 0; i < w.tabs->count(); ++i) {
        QAccessibleInterface *tab = list->child(i);
        QVERIFY(tab && tab->isValid());
        QCOMPARE(tab->role(), QAccessible::PageTab);
        // The accessible name drops the mnemonic marker and turns "&&" into one ampersand. Other
        // characters pass through unchanged.
        QCOMPARE(tab->text(QAccessible::Name), names.at(i));
        QCOMPARE(tab->state().selected, i == 2);
        QCOMPARE(tab->parent(), list);
        QCOMPARE(list->indexOfChild(tab), i);
        const QRect r = w.tabs->tabRect(i);
        QCOMPARE(tab->rect(), QRect(w.tabs->mapToGlobal(r.topLeft()), r.size()));
        // childAt takes global coordinates, and at a tab's centre it returns that tab's own
        // interface.
        QCOMPARE(list->childAt(tab->rect().center().x(), tab->rect().center().y()), tab);
    }
    // The accelerator of "&Morning" is Alt+M, written in the platform's native key text.
    QCOMPARE(list->child(0)->text(QAccessible::Accelerator),
        QKeySequence(Qt::ALT | Qt::Key_M).toString(QKeySequence::NativeText));
    QAccessibleInterface *page = list->child(w.tabs->count());
    QVERIFY(page);
    QCOMPARE(page->object(), w.memo);
    QCOMPARE(list->indexOfChild(page), w.tabs->count());

    w.tabs->setFocus();
    // When the control has focus, the current tab is reported as the focused child.
    QVERIFY(list->child(2)->state().focused);
    QCOMPARE(list->focusChild(), list->child(2));

    // A removed tab's interface is no longer valid; the others follow their tabs.
    QAccessibleInterface *removed = list->child(1);
    QAccessibleInterface *moved = list->child(3);
    w.tabs->removeTab(1);
    QVERIFY(!removed->isValid());
    QCOMPARE(list->childCount(), w.tabs->count() + 1);
    // The interface of old index 3 is the same object, now at index 2, and keeps its tab's name.
    QCOMPARE(list->child(2), moved);
    QCOMPARE(moved->text(QAccessible::Name), names.at(3));
}

void TestTabControl::assistivePressSelectsAsTheUser()
{
    Window w(numbered(3));
    QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(w.tabs)->child(2);
    QAccessibleActionInterface *actions = tab->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
    // The press does not select the tab at once. QTRY_COMPARE below runs the event loop until the
    // selection reaches 2, and the log shows the same handler call as a click.
    actions->doAction(QAccessibleActionInterface::pressAction());
    // It comes as an event of its own, where the handlers' errors have their edge.
    QCOMPARE(w.tabs->currentIndex(), 0);
    QTRY_COMPARE(w.tabs->currentIndex(), 2);
    QCOMPARE(w.log, (QStringList { "changing 0", "changed 2" }));
}

QTEST_MAIN(TestTabControl)
#include "tst_tabcontrol.moc"
