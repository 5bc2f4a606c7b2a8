#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The reader and writer of Tempoly.ini. Our own, not QSettings: the file's bytes are the format
// (values undecoded, every other line kept as it was, the key order of earlier versions), which
// QSettings would rewrite. Every call reaches the file by name; nothing is cached.
//
// The file is read as lines ending at LF, CR LF or a lone CR. A line "[name]" starts a section;
// a line holding '=' is a key, its name before the first '=' and its value behind it; anything
// else (blank lines, ";" comments, junk) is neither and is kept untouched on write. Section and
// key names match without regard to ASCII case, spaces and tabs around names and values do not
// count, and the first matching section and the first matching key in it win.

// The value of key in section: without a pair of matching quotes around it, and at most 2047
// bytes of it. defaultValue when the file, the section or the key is missing, or the file cannot
// be read.
QByteArray readIniValue(const QByteArray &path, QByteArrayView section, QByteArrayView key,
    const QByteArray &defaultValue = QByteArray());

// Sets key in section to value: an existing key's line becomes "key=value" in place, a missing
// key goes after the last non-blank line of its section, a missing section goes at the end of the
// file, a missing file is created. Every other byte of the file stays as it was; new lines end
// like the file's first line (CR LF in a new file). A value that would not read back unchanged
// (blanks or matching quotes at its ends) is written in double quotes. Returns false, leaving the
// file as it was, when the file cannot be read or replaced, or when a name or value cannot be
// written as one line (a CR or LF byte, '=' in a key, ']' in a section, an empty name).
bool writeIniValue(
    const QByteArray &path, QByteArrayView section, QByteArrayView key, QByteArrayView value);
