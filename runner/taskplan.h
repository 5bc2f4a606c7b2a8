// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "runner/targetaction.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TaskFileBytes;
class TargetProbe;

// One item of a task as a run would carry it out, decided without launching anything.
struct PlannedItem
{
    int number; // counted from 1
    qint64 startMs; // the moment of its launch from the run's start, were launches to take no time
    QByteArray target; // as written
    TargetAction action;
};

// A task's items as a run reads them, with what each would do.
struct TaskPlan
{
    QList<PlannedItem> items; // those read before an error too
    QString error; // the reader's error as the error box words it; empty: none
    int errorLine = 0; // the file's line the error is at (a bad delay), from 1; 0: none
};

// Reads the items as a run does (the same reader, the same errors) and decides each target.
TaskPlan planTask(const TaskFileBytes &file, const TargetProbe &probe);

// A moment of the plan as seconds with three decimals, "0.010" or "308.010", as the check shows
// it.
QByteArray startSeconds(qint64 ms);

// Whether an item names nothing that a user meant to name: a target that starts nothing, but
// neither an empty one (a task the editor saved ends with one) nor a "rem " line.
bool namesNothingWorthReporting(const PlannedItem &item);
