// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

struct TaskPlan;

// What a task's items would do, listed before anything starts: each item's number, start,
// target and result, an item that starts nothing standing out, and a read error after the items
// read before it. A control character in a target shows as its escape (\x1b, \u202e), never
// acting on the text around it. Enter and Esc close it.
class CheckDialog : public QDialog
{
    Q_OBJECT
public:
    CheckDialog(const TaskPlan &plan, QWidget *parent);
};
