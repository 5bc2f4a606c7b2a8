// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

struct TaskPlan;
struct TaskFileBytes;

// What --check prints for a task: a line per item, its fields parted by a tab: the number, the
// moment in seconds with three decimals, the kind, the target as the editor shows it and, where
// the launch would use another name, that name's bytes. Both go out through terminalText
// (storage/visibletext.h): a backslash, tab, CR or LF in a field is written as \\, \t, \r or \n,
// any other control character as \x1b or \u009b, a bidirectional control as \u202e; a byte of
// the target that starts no character, and each byte from 0x80 up of a name that is not UTF-8,
// as \xHH.
QByteArray checkLines(const TaskPlan &plan, const TaskFileBytes &file);

// 0 when every item names something (a "rem " line and an empty target aside), 1 when one of
// them names nothing, 2 when the plan ends in an error.
int checkStatus(const TaskPlan &plan);
