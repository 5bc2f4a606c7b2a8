// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The reader and writer of Tempoly.ini. Our own, not QSettings: the file's bytes are the format
// (values undecoded, every other line kept as it was, the key order of earlier versions), which
// QSettings would rewrite.
//
// The file is read as lines ending at LF, CR LF or a lone CR. A line "[name]" starts a section;
// a line holding '=' is a key, its name before the first '=' and its value behind it; anything
// else (blank lines, ";" comments, junk) is neither and is kept untouched on write. Section and
// key names match without regard to ASCII case, spaces and tabs around names and values do not
// count, and the first matching section and the first matching key in it win.

// A settings file's bytes, read once and changed in memory, then written back whole: a change of
// several keys either reaches the file entire or leaves it as it was.
class IniFile
{
public:
    // Reads the file; a missing file reads as an empty one.
    explicit IniFile(const QByteArray &path);

    // Whether the file could be read: false for one that is there but cannot be read (a folder, a
    // FIFO or anything else that is no regular file, a file without the right to read it).
    bool isReadable() const { return m_readable; }
    const QByteArray &bytes() const { return m_data; }

    // The value of key in section: without a pair of matching quotes around it, and at most 2047
    // bytes of it. defaultValue when the file, the section or the key is missing, or the file
    // cannot be read.
    QByteArray value(QByteArrayView section, QByteArrayView key,
        const QByteArray &defaultValue = QByteArray()) const;

    // Sets key in section to value, in memory: an existing key's line becomes "key=value" in
    // place, a missing key goes after the last non-blank line of its section, a missing section
    // goes at the end of the file. Every other byte stays as it was; new lines end like the file's
    // first line (CR LF in a new file). A value that would not read back unchanged (blanks or
    // matching quotes at its ends) is written in double quotes. Returns false, changing nothing,
    // when a name or value cannot be written as one line (a CR or LF byte, '=' in a key, ']' in a
    // section, an empty name).
    bool setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value);

    // Replaces the file with the bytes, atomically. Returns false, leaving the file as it was,
    // when the file could not be read or cannot be replaced.
    bool save() const;

private:
    QByteArray m_path;
    QByteArray m_data;
    bool m_readable = false;
};

// One key read from the file, as IniFile(path).value() reads it.
QByteArray readIniValue(const QByteArray &path, QByteArrayView section, QByteArrayView key,
    const QByteArray &defaultValue = QByteArray());

// One key written to the file, as setValue() and save() write it; false when either refuses.
bool writeIniValue(
    const QByteArray &path, QByteArrayView section, QByteArrayView key, QByteArrayView value);
