// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/checkdialog.h"

#include "runner/taskplan.h"
#include "storage/textcodec.h"
#include "storage/visibletext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Gives the Result column's words for a launch kind; Nothing, and any value the switch does not
// name, falls out of the switch to the not-started text.
QString resultText(TargetAction::Kind kind)
{
    switch (kind) {
    case TargetAction::Kind::Program:
        return CheckDialog::tr("启动程序");
    case TargetAction::Kind::Document:
        return CheckDialog::tr("打开文档");
    case TargetAction::Kind::Folder:
        return CheckDialog::tr("打开文件夹");
    case TargetAction::Kind::DesktopEntry:
        return CheckDialog::tr("启动桌面项");
    case TargetAction::Kind::Browser:
        return CheckDialog::tr("交给浏览器");
    case TargetAction::Kind::Uri:
        return CheckDialog::tr("交给打开方式");
    case TargetAction::Kind::Nothing:
        break;
    }
    return CheckDialog::tr("不会启动");
}

} // namespace

CheckDialog::CheckDialog(const TaskPlan &plan, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CheckDialog"));
    setWindowTitle(tr("检查任务"));
    // Closing deletes the dialog together with the table and buttons it parents.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("CheckItems"));
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({ tr("序号"), tr("开始"), tr("目标"), tr("结果") });
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // One row per planned item, plus one more only when the plan carries a read error: three items
    // and an error give four rows, the error in row 3.
    table->setRowCount(int(plan.items.size()) + (plan.error.isEmpty() ? 0 : 1));
    int row = 0;
    for (const PlannedItem &item : plan.items) {
        // The cells follow the header's order; the target's bytes are decoded and passed through
        // visibleText before they are shown.
        const QStringList cells { QString::number(item.number),
            QString::fromLatin1(startSeconds(item.startMs)),
            visibleText(decodeTaskText(item.target)), resultText(item.action.kind) };
        // When this holds for an item, each of its four cells is drawn red and bold, not only the
        // target.
        const bool standsOut = namesNothingWorthReporting(item);
        for (int column = 0; column < cells.size(); ++column) {
            auto *cell = new QTableWidgetItem(cells[column]);
            if (standsOut) {
                cell->setForeground(Qt::red);
                QFont font = cell->font();
                font.setBold(true);
                cell->setFont(font);
            }
            table->setItem(row, column, cell);
        }
        ++row;
    }
    // The error row comes after every item row, since row has by now counted past them all.
    if (!plan.error.isEmpty()) {
        auto *cell = new QTableWidgetItem(plan.error);
        cell->setForeground(Qt::red);
        table->setItem(row, 0, cell);
        // Spanning all four columns keeps the error text from being clipped to the width of the
        // number column.
        table->setSpan(row, 0, 1, 4);
    }
    // Run once every cell is set, so each column fits its widest text; the last column still
    // stretches to the table's width.
    table->resizeColumnsToContents();

    auto *buttons = new QDialogButtonBox(this);
    // Accept role ties the button to accepted, which closes the dialog; as the default button it
    // also takes Enter.
    QPushButton *close = buttons->addButton(tr("关闭"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(520, 300);
}
