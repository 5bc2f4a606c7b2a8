#include "app/taskcheck.h"

#include "runner/taskplan.h"
#include "storage/taskfile.h"
#include "storage/textcodec.h"

namespace {

void appendEscaped(QByteArray &line, const QByteArray &bytes)
{
    for (const char c : bytes) {
        switch (c) {
        case '\\':
            line.append("\\\\");
            break;
        case '\t':
            line.append("\\t");
            break;
        case '\r':
            line.append("\\r");
            break;
        case '\n':
            line.append("\\n");
            break;
        default:
            line.append(c);
        }
    }
}

// The target as the editor shows it, in UTF-8; a byte that starts no character stays itself.
QByteArray shownTarget(const QByteArray &target, TextEncoding encoding)
{
    QString text = decodeTaskPiece(target, encoding);
    // A lone LF is shown as an escape of its own; here it is a line break like any other.
    text.replace(QChar(0xdc0a), QLatin1Char('\n'));
    QString escaped;
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            escaped += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else
            escaped += c;
    }
    return encodeTaskText(escaped, TextEncoding::Utf8);
}

} // namespace

QByteArray checkLines(const TaskPlan &plan, const TaskFileBytes &file)
{
    // The editor decodes the whole text in one encoding, and so each target in it.
    TextEncoding encoding = TextEncoding::Utf8;
    decodeTaskText(file.bytes, &encoding);
    QByteArray lines;
    for (const PlannedItem &item : plan.items) {
        lines.append(QByteArray::number(item.number));
        lines.append('\t');
        lines.append(startSeconds(item.startMs));
        lines.append('\t');
        lines.append(kindWord(item.action.kind));
        lines.append('\t');
        lines.append(shownTarget(item.target, encoding));
        const QByteArray &name = item.action.name;
        if (item.action.kind != TargetAction::Kind::Nothing && !name.isEmpty()
            && name != item.target) {
            lines.append('\t');
            appendEscaped(lines, name);
        }
        lines.append('\n');
    }
    return lines;
}

int checkStatus(const TaskPlan &plan)
{
    if (!plan.error.isEmpty())
        return 2;
    for (const PlannedItem &item : plan.items) {
        if (namesNothingWorthReporting(item))
            return 1;
    }
    return 0;
}
