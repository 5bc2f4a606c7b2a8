// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <optional>

// A freedesktop key file (a desktop entry, mimeapps.list, our own manifests) as its bytes. Our
// own, not QSettings, which folds case, reads ';' lists its own way and rewrites the whole file,
// and not IniFile, whose names match in any case as Tempoly.ini needs.
//
// Lines end at LF; a CR in front of it belongs to the break. A line "[name]" (blanks around it
// allowed) starts a group; a line holding '=' in a group is a key, its name before the first '='
// and its value behind it, blanks around both not counting; '#' lines, blank lines and anything
// else are neither and stay untouched. Group and key names match exactly, case and all;
// "Name[zh_CN]" is a key of its own, found for a locale by localeValue(). Values are the file's
// bytes: the string escapes are undone by unescaped().
class KeyFile
{
public:
    explicit KeyFile(QByteArray bytes = QByteArray())
        : m_bytes(std::move(bytes))
    { }

    const QByteArray &bytes() const { return m_bytes; }

    // The groups' names in the order of the file, a name that comes twice once.
    QByteArrayList groups() const;
    bool hasGroup(QByteArrayView group) const;

    // The value of the first such key in any group of that name, or nothing.
    std::optional<QByteArray> value(QByteArrayView group, QByteArrayView key) const;
    // The values of every such key in every group of that name, in their order.
    QByteArrayList values(QByteArrayView group, QByteArrayView key) const;
    // The value of key for locale (a POSIX locale name, lang_COUNTRY.ENCODING@MODIFIER), as the
    // desktop entry rules choose it: key[lang_COUNTRY@MODIFIER], key[lang_COUNTRY],
    // key[lang@MODIFIER], key[lang], then key itself; the encoding never counts.
    std::optional<QByteArray> localeValue(
        QByteArrayView group, QByteArrayView key, QByteArrayView locale) const;

    // Sets key in the groups of that name to value (the file's bytes): the first such key's line
    // becomes "key=value" in place, ending in LF alone (readers take a CR for part of a value),
    // and later ones of that key go; a missing key goes behind the last non-blank line of the
    // first such group, a missing group at the end of the file. Every other line stays byte for
    // byte. Returns false, changing nothing, for a name or value that cannot be one line (a CR
    // or LF, '=' or a leading '[' or '#' in a key, ']' in a group, an empty name).
    bool setValue(QByteArrayView group, QByteArrayView key, QByteArrayView value);
    // Removes every such key's line in the groups of that name; whether there was one.
    bool removeKey(QByteArrayView group, QByteArrayView key);

private:
    QByteArray m_bytes;
};

// The value with the string escapes undone: \s, \n, \t, \r and \\. A backslash before anything
// else stays as it is.
QByteArray unescaped(QByteArrayView value);
// The same, but nothing where a backslash stands before anything else (as an Exec key's string
// must be read before its own rules).
std::optional<QByteArray> strictlyUnescaped(QByteArrayView value);

// The value as a list of strings parted by ';' (a trailing one ends the last), "\;" being a ';'
// of a string; the other escapes undone in each.
QByteArrayList stringList(QByteArrayView value);

// Whether the value is "true"; nothing when it is neither "true" nor "false".
std::optional<bool> booleanValue(QByteArrayView value);

// The locale names that a localised key is looked up by, most particular first, as
// KeyFile::localeValue tries them ("zh_CN.UTF-8" gives "zh_CN", "zh"). "C" and "POSIX" give none.
QByteArrayList localeKeys(QByteArrayView locale);

// The user's locale for messages: LC_ALL, LC_MESSAGES or LANG, the first that is set and not
// empty.
QByteArray messagesLocale();
