// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/keyfile.h"

#include "platform/blanks.h"

#include <utility>

namespace {

// One line of the file: where it begins and ends (its break included) and its text without the
// break and the blanks around it.
struct Line
{
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArrayView text;
    // False only for a last line the file ends without LF; setValue then writes that line's
    // replacement without a break too.
    bool hasBreak = false;
};

// Walks the lines of a key file, telling each line's group.
class LineWalker
{
public:
    explicit LineWalker(QByteArrayView bytes)
        : m_bytes(bytes)
    { }

    // Moves to the line at m_pos and answers false once past the last byte, so an empty file has
    // no lines and a file ending in LF has no empty line behind it.
    bool next(Line &line)
    {
        if (m_pos >= m_bytes.size())
            return false;
        // Lines end at LF only: a CR in front of it is left out of the text but stays inside
        // [begin, end), so copied lines keep their CR LF byte for byte.
        qsizetype end = m_bytes.indexOf('\n', m_pos);
        line.hasBreak = end >= 0;
        end = end < 0 ? m_bytes.size() : end + 1;
        QByteArrayView text = m_bytes.sliced(m_pos, end - m_pos);
        if (text.endsWith('\n'))
            text.chop(1);
        // A CR belongs to the break only when LF follows; a CR at the very end of the file, with
        // no LF behind it, is left to the text.
        if (line.hasBreak && text.endsWith('\r'))
            text.chop(1);
        line.begin = m_pos;
        line.end = end;
        line.text = trimmedBlanks(text);
        m_pos = end;
        // A line that opens a bracket ends the group before it, named or not.
        if (line.text.startsWith('[')) {
            // For "[Main]" the group is "Main", the bytes between the brackets as they are; "[]"
            // names the empty group, and "[x" names none, so the lines under it belong to no
            // group.
            m_group = line.text.endsWith(']') ? std::optional(line.text.sliced(1).chopped(1))
                                              : std::nullopt;
            m_isHeader = true;
        } else {
            m_isHeader = false;
        }
        return true;
    }

    // The group the last line is in (a header's own name for a header), nothing before the
    // first or behind a malformed header.
    std::optional<QByteArrayView> group() const { return m_group; }
    bool isHeader() const { return m_isHeader; }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    // Kept from one header to the next, so every line behind a header is judged by it.
    std::optional<QByteArrayView> m_group;
    bool m_isHeader = false;
};

// The key and value of a line in a group, or nothing for a line that is no key.
std::optional<std::pair<QByteArrayView, QByteArrayView>> keyOf(const Line &line)
{
    // Comment and header lines are never keys, even with '=' in them; the split is at the first
    // '=', so "a=b=c" has key "a" and value "b=c".
    if (line.text.startsWith('#') || line.text.startsWith('['))
        return std::nullopt;
    const qsizetype equals = line.text.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return std::pair { trimmedBlanks(line.text.first(equals)),
        trimmedBlanks(line.text.sliced(equals + 1)) };
}

bool inGroup(const LineWalker &walker, QByteArrayView group)
{
    // Names compare byte for byte, case included, and every group of that name counts, not only
    // the first.
    return !walker.isHeader() && walker.group() && *walker.group() == group;
}

bool holdsLineBreak(QByteArrayView text)
{
    return text.contains('\n') || text.contains('\r');
}

} // namespace

QByteArrayList KeyFile::groups() const
{
    QByteArrayList names;
    LineWalker walker(m_bytes);
    for (Line line; walker.next(line);) {
        // Each named group once, in the order of its first header; a malformed header adds
        // nothing.
        if (walker.isHeader() && walker.group() && !names.contains(*walker.group()))
            names.append(walker.group()->toByteArray());
    }
    return names;
}

bool KeyFile::hasGroup(QByteArrayView group) const
{
    LineWalker walker(m_bytes);
    for (Line line; walker.next(line);) {
        if (walker.isHeader() && walker.group() == group)
            return true;
    }
    return false;
}

// The first matching key in any group of that name, in file order, as it stands in the file:
// blanks around it trimmed, escapes not undone.
std::optional<QByteArray> KeyFile::value(QByteArrayView group, QByteArrayView key) const
{
    LineWalker walker(m_bytes);
    for (Line line; walker.next(line);) {
        if (!inGroup(walker, group))
            continue;
        if (const auto pair = keyOf(line); pair && pair->first == key)
            return pair->second.toByteArray();
    }
    return std::nullopt;
}

// Every matching line, in file order, across all groups of that name; an empty list when there is
// none.
QByteArrayList KeyFile::values(QByteArrayView group, QByteArrayView key) const
{
    QByteArrayList found;
    LineWalker walker(m_bytes);
    for (Line line; walker.next(line);) {
        if (!inGroup(walker, group))
            continue;
        if (const auto pair = keyOf(line); pair && pair->first == key)
            found.append(pair->second.toByteArray());
    }
    return found;
}

std::optional<QByteArray> KeyFile::localeValue(
    QByteArrayView group, QByteArrayView key, QByteArrayView locale) const
{
    // For locale "de_DE.UTF-8@euro" and key "Name" the keys tried are Name[de_DE@euro],
    // Name[de_DE], Name[de@euro] and Name[de], then plain Name; with "C" only plain Name is tried.
    for (const QByteArray &name : localeKeys(locale)) {
        if (std::optional<QByteArray> found = value(group, key.toByteArray() + '[' + name + ']'))
            return found;
    }
    return value(group, key);
}

bool KeyFile::setValue(QByteArrayView group, QByteArrayView key, QByteArrayView value)
{
    // Unlike reading, nothing is trimmed here: a key or group with blanks at its ends is refused.
    // The value goes into the line as given, without escaping.
    if (group.isEmpty() || group.contains(']') || holdsLineBreak(group) || key.isEmpty()
        || key.contains('=') || key.startsWith('[') || key.startsWith('#') || holdsLineBreak(key)
        || holdsLineBreak(value) || trimmedBlanks(key) != key || trimmedBlanks(group) != group)
        return false;
    const QByteArray entry = key.toByteArray() + '=' + value.toByteArray();

    QByteArray result;
    result.reserve(m_bytes.size() + entry.size() + group.size() + 4);
    bool done = false;
    bool firstGroupSeen = false;
    bool inFirstGroup = false;
    // Where a missing key goes: behind the first group's last non-blank line.
    qsizetype insertAt = -1;
    LineWalker walker(m_bytes);
    for (Line line; walker.next(line);) {
        const QByteArrayView raw
            = QByteArrayView(m_bytes).sliced(line.begin, line.end - line.begin);
        if (walker.isHeader()) {
            // Only the first group of that name receives a new key; firstGroupSeen keeps a later
            // group of the same name from taking over insertAt.
            inFirstGroup = walker.group() == group && !firstGroupSeen;
            firstGroupSeen = firstGroupSeen || inFirstGroup;
        } else if (inGroup(walker, group)) {
            if (const auto pair = keyOf(line); pair && pair->first == key) {
                // The first one becomes ours; a later one would override it for some readers.
                if (!done) {
                    result += entry;
                    if (line.hasBreak)
                        result += '\n';
                    done = true;
                }
                // Any later matching line, in whichever group of that name, is dropped with its
                // break, so one value remains.
                continue;
            }
        }
        result += raw;
        // The header itself is non-blank, so a first group holding only blank lines gets the key
        // right behind its header; insertAt lies past that line's break.
        if (inFirstGroup && !line.text.isEmpty())
            insertAt = result.size();
    }
    if (!done) {
        QByteArray addition;
        // No group of that name: it is appended at the end with the key, so an empty file becomes
        // "[G]\nk=v\n".
        if (insertAt < 0) {
            insertAt = result.size();
            addition = '[' + group.toByteArray() + "]\n";
        }
        // The line before may be the file's last, without its line break.
        if (insertAt > 0 && result[insertAt - 1] != '\n')
            addition.prepend('\n');
        addition += entry + '\n';
        // New lines end in a bare LF, whatever breaks the file uses.
        result.insert(insertAt, addition);
    }
    m_bytes = std::move(result);
    return true;
}

// Drops every matching key line, break included, in all groups of that name; m_bytes changes only
// when one was found, and false tells there was none.
bool KeyFile::removeKey(QByteArrayView group, QByteArrayView key)
{
    QByteArray result;
    bool removed = false;
    LineWalker walker(m_bytes);
    for (Line line; walker.next(line);) {
        if (inGroup(walker, group)) {
            if (const auto pair = keyOf(line); pair && pair->first == key) {
                removed = true;
                continue;
            }
        }
        result += QByteArrayView(m_bytes).sliced(line.begin, line.end - line.begin);
    }
    if (removed)
        m_bytes = std::move(result);
    return removed;
}

namespace {

// The string escapes undone; an unknown one stays as it is, or with strict fails the whole.
std::optional<QByteArray> undoEscapes(QByteArrayView value, bool strict)
{
    QByteArray text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        char c = value[i];
        // A backslash as the last byte has nothing to escape and is kept as it is.
        if (c == '\\' && i + 1 < value.size()) {
            switch (value[i + 1]) {
            case 's':
                c = ' ';
                break;
            case 'n':
                c = '\n';
                break;
            case 't':
                c = '\t';
                break;
            case 'r':
                c = '\r';
                break;
            case '\\':
                c = '\\';
                break;
            default:
                // Without strict the backslash is kept and the next byte is read afresh, so
                // "a\sb\q" gives "a b\q"; with strict the same value answers nothing.
                if (strict)
                    return std::nullopt;
                text += c;
                continue;
            }
            ++i;
        }
        text += c;
    }
    return text;
}

} // namespace

QByteArray unescaped(QByteArrayView value)
{
    // Without strict, undoEscapes answers a value on every path, so the optional is never empty
    // here.
    return *undoEscapes(value, false);
}

std::optional<QByteArray> strictlyUnescaped(QByteArrayView value)
{
    return undoEscapes(value, true);
}

QByteArrayList stringList(QByteArrayView value)
{
    QByteArrayList list;
    QByteArray current;
    // Splitting comes before unescaping, so "a\;b;c" gives "a;b" and "c", and an escaped backslash
    // in front of ';' ("a\\;b") still lets that ';' split.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            // "\;" is a ';' of the string; the other escapes are the string rules'.
            if (value[i + 1] == ';') {
                current += ';';
            } else {
                current += c;
                current += value[i + 1];
            }
            ++i;
        } else if (c == ';') {
            list.append(unescaped(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // A final ';' leaves nothing behind it, so "a;b;" gives two elements, while "a;;b" keeps the
    // empty one between; an empty value gives an empty list.
    if (!current.isEmpty())
        list.append(unescaped(current));
    return list;
}

std::optional<bool> booleanValue(QByteArrayView value)
{
    // Only these exact lowercase words count; "True" or "1" answers nothing.
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return std::nullopt;
}

QByteArrayList localeKeys(QByteArrayView locale)
{
    // A locale is split as lang_COUNTRY.ENCODING@MODIFIER; the encoding is dropped, every other
    // part but lang is optional, and each key listed is more specific than the next.
    QByteArrayView rest = locale;
    QByteArrayView modifier;
    if (const qsizetype at = rest.indexOf('@'); at >= 0) {
        modifier = rest.sliced(at + 1);
        rest = rest.first(at);
    }
    if (const qsizetype dot = rest.indexOf('.'); dot >= 0)
        rest = rest.first(dot);
    QByteArrayView country;
    if (const qsizetype underscore = rest.indexOf('_'); underscore >= 0) {
        country = rest.sliced(underscore + 1);
        rest = rest.first(underscore);
    }
    const QByteArray lang = rest.toByteArray();
    // The C and POSIX locales and an empty one give no keys, so localeValue goes straight to the
    // plain key.
    if (lang.isEmpty() || lang == "C" || lang == "POSIX")
        return {};
    QByteArrayList keys;
    if (!country.isEmpty() && !modifier.isEmpty())
        keys.append(lang + '_' + country.toByteArray() + '@' + modifier.toByteArray());
    if (!country.isEmpty())
        keys.append(lang + '_' + country.toByteArray());
    if (!modifier.isEmpty())
        keys.append(lang + '@' + modifier.toByteArray());
    keys.append(lang);
    return keys;
}

QByteArray messagesLocale()
{
    // The first variable that is set and non-empty wins, in the order POSIX gives them precedence;
    // an empty answer means none is set.
    for (const char *variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (QByteArray value = qgetenv(variable); !value.isEmpty())
            return value;
    }
    return {};
}
