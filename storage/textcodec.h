#pragma once

#include <QByteArray>
#include <QString>

// Task files carry no mark of their encoding: text that is valid UTF-8 is read as UTF-8, any
// other text as GB18030 (a superset of the Chinese code page 936 that older task files use).
//
// Decoding and encoding again gives back the very bytes that were read, whatever they were, so
// that showing a task and saving it does not change it behind the user's back:
// - CR LF becomes '\n' and '\n' becomes CR LF again.
// - A lone CR stays '\r' (the readers end a line there; a text editor shows it as a line break
//   and hands it back as '\n', which is saved as CR LF: still one line break for the readers).
// - A lone LF is no line break for the readers, so it is not shown as one: it becomes U+DC0A.
// - A byte that starts no GB18030 character (0x80, 0xFF, a cut-off pair) becomes U+DC00 plus
//   the byte, U+DC80 to U+DCFF.
// Both are lone low surrogates, which no decoded character ever gives, and they encode back to
// their byte. Any other lone surrogate is encoded as U+FFFD.
enum class TextEncoding { Utf8, Gb18030 };

// Decodes bytes for display; CR LF line breaks become '\n'. Tells which encoding it used.
QString decodeTaskText(const QByteArray &bytes, TextEncoding *used = nullptr);

// Encodes the editor's text back into the encoding it was read in; '\n' becomes CR LF.
QByteArray encodeTaskText(const QString &text, TextEncoding encoding);

// A file name's bytes as the user reads them: UTF-8 where they are UTF-8, GB18030 otherwise, as a
// task's text. Only for showing: a name is always used as its bytes.
QString decodeFileName(const QByteArray &name);
