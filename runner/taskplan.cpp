// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runner/taskplan.h"

#include "platform/error.h"
#include "runner/schedule.h"
#include "storage/taskfile.h"

#include <algorithm>
#include <new>

TaskPlan planTask(const TaskFileBytes &file, const TargetProbe &probe)
{
    TaskPlan plan;
    TaskItems read;
    // A thrown reader error or allocation failure becomes the error text; read keeps its default
    // value, and planning goes on with whatever it holds.
    try {
        read = readTaskItems(file);
    } catch (const Error &error) {
        plan.error = errorBoxText(error.text());
    } catch (const std::bad_alloc &) {
        plan.error = errorBoxText(QStringLiteral("Out of memory"));
    }
    // A bad delay also gives the error's line, and its text replaces any thrown error's text.
    if (read.invalidDelay) {
        plan.error = errorBoxText(read.invalidDelay->text());
        plan.errorLine = read.invalidDelay->line();
    }
    const QList<qint32> &delays = read.delays;
    const QList<QByteArray> &targets = read.targets;
    const int count = int(delays.size());
    const QList<ScheduledItem> schedule = scheduleRun(delays);
    plan.items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray &target = targets.at(i);
        // Numbers count from 1; an empty target keeps the default action, kind Nothing, and is
        // never decided.
        plan.items.append({ i + 1, schedule.at(i).atMs, target,
            target.isEmpty() ? TargetAction() : decideTarget(target, probe) });
    }
    return plan;
}

QByteArray startSeconds(qint64 ms)
{
    // For 308010 ms this gives "308" and "10" padded to "010", that is "308.010".
    return QByteArray::number(ms / 1000) + '.'
        + QByteArray::number(ms % 1000).rightJustified(3, '0');
}

bool namesNothingWorthReporting(const PlannedItem &item)
{
    // The "rem " test matches case for case, at the very start of the target.
    return item.action.kind == TargetAction::Kind::Nothing && !item.target.isEmpty()
        && !item.target.startsWith("rem ");
}
