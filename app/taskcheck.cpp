// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/taskcheck.h"

#include "runner/taskplan.h"
#include "storage/taskfile.h"
#include "storage/textcodec.h"
#include "storage/visibletext.h"

QByteArray checkLines(const TaskPlan &plan, const TaskFileBytes &file)
{
    // The editor decodes the whole text in one encoding, and so each target in it.
    TextEncoding encoding = TextEncoding::Utf8;
    // Called only for the encoding the whole file decodes in. The decoded text is discarded, and
    // each target below is decoded in that one encoding.
    decodeTaskText(file.bytes, &encoding);
    QByteArray lines;
    for (const PlannedItem &item : plan.items) {
        lines.append(QByteArray::number(item.number));
        lines.append('\t');
        lines.append(startSeconds(item.startMs));
        lines.append('\t');
        lines.append(kindWord(item.action.kind));
        lines.append('\t');
        lines.append(terminalText(decodeTaskPiece(item.target, encoding)));
        const QByteArray &name = item.action.name;
        // A name field is added only for an item whose action does something and whose name is
        // non-empty and differs from its target's bytes.
        if (item.action.kind != TargetAction::Kind::Nothing && !name.isEmpty()
            && name != item.target) {
            lines.append('\t');
            lines.append(terminalText(name));
        }
        lines.append('\n');
    }
    return lines;
}

int checkStatus(const TaskPlan &plan)
{
    // An error gives 2 whatever the items are.
    if (!plan.error.isEmpty())
        return 2;
    for (const PlannedItem &item : plan.items) {
        // The first item that names nothing decides 1; the items after it are not looked at.
        if (namesNothingWorthReporting(item))
            return 1;
    }
    return 0;
}
