// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

#include <functional>

class Dialogs;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class TaskFolder;

// The desktop's login items that start at login, to be taken into a task that starts them one
// after another: the user's own checked, the session's unchecked with a note of why, in an
// order the user can change, with the first delay and the gap. Enter takes the checked ones at
// once; Esc cancels; 全部还原 gives back what was taken. Every part works from the keyboard.
class LoginItemsDialog : public QDialog
{
    Q_OBJECT
public:
    // edge runs a handler at the edge of the event, showing the error it raises.
    LoginItemsDialog(const TaskFolder &folder, Dialogs &dialogs,
        std::function<bool(const std::function<void()> &)> edge, QWidget *parent);

    void accept() override;

signals:
    // A take wrote the task at that path.
    void taskWritten(const QByteArray &path);

private:
    void fill();
    void moveCurrent(int by);
    void restoreAll();

    const TaskFolder &m_folder;
    Dialogs &m_dialogs;
    std::function<bool(const std::function<void()> &)> m_edge;
    QTreeWidget *m_items = nullptr;
    QSpinBox *m_firstDelay = nullptr;
    QSpinBox *m_gap = nullptr;
    QLineEdit *m_taskName = nullptr;
};
