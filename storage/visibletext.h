// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text from a file, shown where a character could act instead of showing: on a terminal, which
// obeys escape sequences, and in a widget, where the bidirectional controls reorder what follows
// them. Those characters are written as visible escapes instead:
// - every C0 control (below U+0020) and DEL: \t, \r and \n for tab, CR and LF, \xHH for the
//   others (\x1b for ESC);
// - every C1 control (U+0080 to U+009F) and the bidirectional embeddings, overrides and isolates
//   (U+202A to U+202E, U+2066 to U+2069): \uHHHH (\u009b, \u202e).
// A byte that a task's text carries as no character (U+DC80 to U+DCFF, and U+DC0A for a lone LF,
// see textcodec.h) is written as its escape, \xHH or \n. Hexadecimal digits are lower case.

// Whether a character acts on what shows rather than showing itself, as listed above.
bool isActingCharacter(char32_t c);

// For a terminal, in UTF-8: the characters above as their escapes and a backslash as \\, so that
// every escape reads one way. The result holds no control byte and, as UTF-8, no C1 character.
// - Bytes (a name, used as its bytes): those that are UTF-8 as a whole are shown as text. Any
//   others are in some other encoding (code page 936), which is not decoded: each byte from 0x80
//   up is shown as \xHH. A lone 0x9b, which a terminal in an 8-bit mode takes for CSI, thus
//   never goes out raw, and neither does half a character.
// - Text (a target as the editor shows it, already decoded): its characters as UTF-8.
QByteArray terminalText(QByteArrayView bytes);
QByteArray terminalText(QStringView text);

// For a widget: the same escapes, but a backslash stays itself (C:\Tools reads as written).
QString visibleText(QStringView text);
