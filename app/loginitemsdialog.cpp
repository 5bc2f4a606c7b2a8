// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/loginitemsdialog.h"

#include "app/dialogs.h"
#include "storage/loginitems.h"
#include "storage/visibletext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int idRole = Qt::UserRole;

QString noteFor(const LoginItem &item)
{
    if (item.state == LoginItem::State::Starts)
        return {};
    if (item.why == "system")
        return LoginItemsDialog::tr("为所有用户启动，属于系统");
    return LoginItemsDialog::tr("由会话自己启动（%1）").arg(QString::fromUtf8(item.why));
}

} // namespace

LoginItemsDialog::LoginItemsDialog(const TaskFolder &folder, Dialogs &dialogs,
    std::function<bool(const std::function<void()> &)> edge, QWidget *parent)
    : QDialog(parent)
    , m_folder(folder)
    , m_dialogs(dialogs)
    , m_edge(std::move(edge))
{
    setObjectName(QStringLiteral("LoginItemsDialog"));
    setWindowTitle(tr("登录启动项"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *intro = new QLabel(
        tr("勾选的登录启动项改由 Tempoly 在登录时依次启动，桌面不再同时启动它们。"), this);
    intro->setWordWrap(true);

    m_items = new QTreeWidget(this);
    m_items->setObjectName(QStringLiteral("LoginItemsList"));
    m_items->setHeaderLabels({ tr("名称"), tr("命令"), tr("说明") });
    m_items->setRootIsDecorated(false);
    m_items->setAllColumnsShowFocus(true);
    m_items->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_items->setAccessibleName(tr("登录启动项"));

    auto *up = new QPushButton(tr("上移(&U)"), this);
    up->setObjectName(QStringLiteral("MoveUpButton"));
    auto *down = new QPushButton(tr("下移(&W)"), this);
    down->setObjectName(QStringLiteral("MoveDownButton"));
    for (QPushButton *button : { up, down })
        button->setAutoDefault(false);
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    auto *moves = new QVBoxLayout;
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch();
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(m_items, 1);
    listRow->addLayout(moves);

    m_firstDelay = new QSpinBox(this);
    m_firstDelay->setObjectName(QStringLiteral("FirstDelayBox"));
    m_firstDelay->setRange(0, 3600);
    m_firstDelay->setValue(10);
    m_gap = new QSpinBox(this);
    m_gap->setObjectName(QStringLiteral("GapBox"));
    m_gap->setRange(0, 3600);
    m_gap->setValue(5);
    m_taskName = new QLineEdit(QStringLiteral("登录启动"), this);
    m_taskName->setObjectName(QStringLiteral("TaskNameEdit"));
    auto *form = new QFormLayout;
    form->addRow(tr("第一项之前的延时（秒）(&F)："), m_firstDelay);
    form->addRow(tr("各项之间的间隔（秒）(&G)："), m_gap);
    form->addRow(tr("任务名称(&N)："), m_taskName);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    QPushButton *restore = buttons->addButton(tr("全部还原(&R)"), QDialogButtonBox::ResetRole);
    restore->setObjectName(QStringLiteral("RestoreButton"));
    restore->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &LoginItemsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LoginItemsDialog::reject);
    connect(restore, &QPushButton::clicked, this, [this] { m_edge([this] { restoreAll(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(listRow, 1);
    layout->addLayout(form);
    layout->addWidget(buttons);

    m_edge([this] { fill(); });
    m_items->setFocus();
}

void LoginItemsDialog::fill()
{
    m_items->clear();
    const LoginItems list = listLoginItems();
    for (const LoginItem &item : list.items) {
        if (item.state != LoginItem::State::Starts && item.state != LoginItem::State::Session)
            continue;
        if (item.id == "tempoly-login.desktop")
            continue;
        auto *row = new QTreeWidgetItem(m_items,
            { visibleText(QString::fromUtf8(item.name.isEmpty() ? item.id : item.name)),
                visibleText(QString::fromUtf8(item.command)), noteFor(item) });
        row->setData(0, idRole, item.id);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, item.state == LoginItem::State::Starts ? Qt::Checked : Qt::Unchecked);
    }
    if (m_items->topLevelItemCount() > 0)
        m_items->setCurrentItem(m_items->topLevelItem(0));
    // A task made by an earlier take keeps its name.
    const QByteArray taken = takenTaskPath();
    m_taskName->setEnabled(taken.isEmpty());
}

void LoginItemsDialog::moveCurrent(int by)
{
    const int from = m_items->indexOfTopLevelItem(m_items->currentItem());
    const int to = from + by;
    if (from < 0 || to < 0 || to >= m_items->topLevelItemCount())
        return;
    QTreeWidgetItem *row = m_items->takeTopLevelItem(from);
    m_items->insertTopLevelItem(to, row);
    m_items->setCurrentItem(row);
}

void LoginItemsDialog::accept()
{
    TakeOptions options;
    for (int i = 0; i < m_items->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = m_items->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            options.ids.append(row->data(0, idRole).toByteArray());
    }
    if (options.ids.isEmpty()) {
        QDialog::accept();
        return;
    }
    options.firstDelay = m_firstDelay->value();
    options.gap = m_gap->value();
    options.taskName = m_taskName->text().toUtf8();
    // A failure leaves the dialog open, for another name or another try.
    if (!m_edge([&] { takeLoginItems(m_folder, options); })) {
        m_taskName->setFocus();
        return;
    }
    emit taskWritten(takenTaskPath());
    QDialog::accept();
}

void LoginItemsDialog::restoreAll()
{
    const LoginItemsOutcome outcome = restoreLoginItems();
    fill();
    if (!outcome.leftAlone.isEmpty())
        m_dialogs.message(this, windowTitle(), outcome.leftAlone.join(QLatin1Char('\n')));
}
