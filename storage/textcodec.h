// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

// Task files carry no mark of their encoding, or at most a UTF-8 byte-order mark: text that is
// valid UTF-8 is read as UTF-8, any other text as GB18030 (a superset of the Chinese code page
// 936 that older task files use).
//
// Decoding and encoding again gives back the very bytes that were read, whatever they were, so
// that showing a task and saving it does not change it behind the user's back:
// - A byte-order mark at the start is not shown, as the readers do not read it: the encoding
//   remembers it (the ...WithMark kinds) and the encoded text begins with it again. The text
//   behind it is decoded by the same rule; a GB18030 text keeps the mark as well.
// - CR LF becomes '\n' and '\n' becomes CR LF again.
// - A lone CR stays '\r' (the readers end a line there; a text editor shows it as a line break
//   and hands it back as '\n', which is saved as CR LF: still one line break for the readers).
// - A lone LF is no line break for the readers, so it is not shown as one: it becomes U+DC0A.
// - A byte that starts no GB18030 character (0x80, 0xFF, a cut-off pair) becomes U+DC00 plus
//   the byte, U+DC80 to U+DCFF.
// Both are lone low surrogates, which no decoded character ever gives, and they encode back to
// their byte. Any other lone surrogate is encoded as U+FFFD.
enum class TextEncoding { Utf8, Gb18030, Utf8WithMark, Gb18030WithMark };

// Decodes bytes for display; CR LF line breaks become '\n'. Tells which encoding it used.
QString decodeTaskText(const QByteArray &bytes, TextEncoding *used = nullptr);

// A piece of a task's text (a target) as the editor shows it in a text of that encoding.
QString decodeTaskPiece(const QByteArray &bytes, TextEncoding encoding);

// Encodes the editor's text back into the encoding it was read in; '\n' becomes CR LF.
QByteArray encodeTaskText(const QString &text, TextEncoding encoding);

// A piece of a task's text (a target) in UTF-8, as file names and programs on this system take
// it: valid UTF-8 as it stands, anything else decoded as GB18030 by the rule above, a byte that
// starts no character kept as it is. Nothing is taken off: no byte-order mark is looked for, and
// line break bytes stay as they are.
QByteArray taskBytesAsUtf8(const QByteArray &bytes);

// A file name's bytes as the user reads them: UTF-8 where they are UTF-8, GB18030 otherwise, as a
// task's text. Only for showing: a name is always used as its bytes.
QString decodeFileName(const QByteArray &name);
