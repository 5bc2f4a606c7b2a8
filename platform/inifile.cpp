// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/inifile.h"

#include "platform/blanks.h"
#include "platform/fileio.h"
#include "platform/filesystem.h"

#include <optional>

namespace {

// A value that is read comes back cut to 2047 bytes, as settings files have always been read.
constexpr qsizetype maxValueSize = 2047;

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// One line of the file: its text is [begin, end), its line break [end, next).
struct Line
{
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

// The line that starts at pos. A line ends at LF, CR LF or a lone CR; a UTF-8 byte order mark at
// the very start of the file is not part of the first line's text.
Line lineAt(QByteArrayView data, qsizetype pos)
{
    Line line { pos, pos, pos };
    if (pos == 0 && data.startsWith("\xEF\xBB\xBF"))
        line.begin = line.end = 3;
    while (line.end < data.size() && data[line.end] != '\r' && data[line.end] != '\n')
        ++line.end;
    line.next = line.end;
    if (line.next < data.size() && data[line.next] == '\r')
        ++line.next;
    if (line.next < data.size() && data[line.next] == '\n')
        ++line.next;
    return line;
}

enum class LineKind { Section, Key, Other };

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    QByteArrayView name; // section or key name, trimmed
    QByteArrayView value; // a key's value, trimmed
};

ParsedLine parse(QByteArrayView text)
{
    ParsedLine parsed;
    text = trimmedBlanks(text);
    if (text.isEmpty() || text.front() == ';')
        return parsed;
    if (text.front() == '[') {
        const qsizetype close = text.indexOf(']');
        if (close > 0) {
            parsed.kind = LineKind::Section;
            parsed.name = trimmedBlanks(text.sliced(1, close - 1));
            return parsed;
        }
    }
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return parsed;
    parsed.name = trimmedBlanks(text.first(equals));
    if (parsed.name.isEmpty())
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.value = trimmedBlanks(text.sliced(equals + 1));
    return parsed;
}

// The whole file; nothing when it cannot be opened (a folder, a FIFO or anything else that is no
// regular file is not) or read. missing tells whether there is no file at all.
std::optional<QByteArray> readFile(const QByteArray &path, bool *missing = nullptr)
{
    QByteArray data;
    if (FileSystem::readRegularFile(path, data) != 0) {
        if (missing)
            *missing = !FileSystem::exists(path);
        return std::nullopt;
    }
    return data;
}

bool holdsLineBreak(QByteArrayView text)
{
    return text.contains('\r') || text.contains('\n');
}

// A value with blanks or matching quotes at its ends would lose them when read back; a pair of
// double quotes around it keeps them.
QByteArray encodeValue(QByteArrayView value)
{
    const bool quote = !value.isEmpty()
        && (isBlank(value.front()) || isBlank(value.back())
            || (value.size() >= 2 && value.front() == value.back()
                && (value.front() == '"' || value.front() == '\'')));
    if (!quote)
        return value.toByteArray();
    return '"' + value.toByteArray() + '"';
}

} // namespace

IniFile::IniFile(const QByteArray &path)
    : m_path(path)
{
    bool missing = false;
    const std::optional<QByteArray> file = readFile(path, &missing);
    m_readable = file || missing;
    if (file)
        m_data = *file;
}

QByteArray IniFile::value(
    QByteArrayView section, QByteArrayView key, const QByteArray &defaultValue) const
{
    section = trimmedBlanks(section);
    key = trimmedBlanks(key);
    QByteArrayView value = defaultValue;
    bool found = false;
    if (!key.isEmpty()) {
        const QByteArrayView data = m_data;
        bool inSection = false;
        for (qsizetype pos = 0; pos < data.size() && !found;) {
            const Line line = lineAt(data, pos);
            const ParsedLine parsed = parse(data.sliced(line.begin, line.end - line.begin));
            if (parsed.kind == LineKind::Section) {
                // Only the first section of that name counts.
                if (inSection)
                    break;
                inSection = sameName(parsed.name, section);
            } else if (inSection && parsed.kind == LineKind::Key && sameName(parsed.name, key)) {
                value = parsed.value;
                found = true;
            }
            pos = line.next;
        }
    }
    if (found && value.size() >= 2 && value.front() == value.back()
        && (value.front() == '"' || value.front() == '\''))
        value = value.sliced(1, value.size() - 2);
    return value.first(std::min(value.size(), maxValueSize)).toByteArray();
}

bool IniFile::setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    section = trimmedBlanks(section);
    key = trimmedBlanks(key);
    if (section.isEmpty() || section.contains(']') || holdsLineBreak(section))
        return false;
    if (key.isEmpty() || key.contains('=') || key.front() == '[' || key.front() == ';'
        || holdsLineBreak(key))
        return false;
    if (holdsLineBreak(value))
        return false;

    const QByteArray &data = m_data;

    // New lines end as the file's first line does.
    QByteArray newline = "\r\n";
    const Line first = lineAt(data, 0);
    if (first.next > first.end)
        newline = data.sliced(first.end, first.next - first.end);

    const QByteArray entry = key.toByteArray() + '=' + encodeValue(value);

    // Where the new text goes: [from, to) of the old file is replaced by text.
    qsizetype from = data.size();
    qsizetype to = data.size();
    QByteArray text;

    bool inSection = false;
    bool sectionSeen = false;
    Line lastFilled {}; // the section's last non-blank line so far
    bool keyFound = false;
    for (qsizetype pos = 0; pos < data.size();) {
        const Line line = lineAt(data, pos);
        const QByteArrayView lineText
            = QByteArrayView(data).sliced(line.begin, line.end - line.begin);
        const ParsedLine parsed = parse(lineText);
        if (parsed.kind == LineKind::Section) {
            if (inSection)
                break;
            inSection = !sectionSeen && sameName(parsed.name, section);
            sectionSeen = sectionSeen || inSection;
            if (inSection)
                lastFilled = line;
        } else if (inSection) {
            if (parsed.kind == LineKind::Key && sameName(parsed.name, key)) {
                // The line becomes name=value, the name spelt as the file spells it.
                from = line.begin;
                to = line.end;
                text = parsed.name.toByteArray() + '=' + encodeValue(value);
                keyFound = true;
                break;
            }
            if (!trimmedBlanks(lineText).isEmpty())
                lastFilled = line;
        }
        pos = line.next;
    }

    if (!keyFound) {
        if (sectionSeen) {
            from = to = lastFilled.next;
            // The section's last line may be the file's last line, without a line break.
            if (lastFilled.next == lastFilled.end)
                text = newline;
            // A lone CR in front of the LF of a blank line behind would join that LF, and the
            // blank line would be gone.
            const bool joinsNext = newline == "\r" && to < data.size() && data[to] == '\n';
            text += entry + (joinsNext ? QByteArray("\r\n") : newline);
        } else {
            if (!data.isEmpty() && !data.endsWith('\r') && !data.endsWith('\n'))
                text = newline;
            text += '[' + section.toByteArray() + ']' + newline + entry + newline;
        }
    }

    QByteArray result;
    result.reserve(data.size() - (to - from) + text.size());
    result.append(QByteArrayView(data).first(from));
    result.append(text);
    result.append(QByteArrayView(data).sliced(to));
    m_data = result;
    return true;
}

bool IniFile::save() const
{
    // As the private-profile functions do, a refused write answers false; the caller words it.
    return m_readable && writeFileAtomically(m_path, m_data) == 0;
}

QByteArray readIniValue(const QByteArray &path, QByteArrayView section, QByteArrayView key,
    const QByteArray &defaultValue)
{
    if (trimmedBlanks(key).isEmpty())
        return defaultValue;
    return IniFile(path).value(section, key, defaultValue);
}

bool writeIniValue(
    const QByteArray &path, QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    IniFile file(path);
    return file.isReadable() && file.setValue(section, key, value) && file.save();
}
