#pragma once

#include <QByteArray>
#include <QString>

// Task files carry no mark of their encoding: text that is valid UTF-8 is read as UTF-8, any
// other text as GB18030 (a superset of the Chinese code page 936 that older task files use).
enum class TextEncoding { Utf8, Gb18030 };

// Decodes bytes for display; CR LF line breaks become '\n'. Tells which encoding it used.
QString decodeTaskText(const QByteArray &bytes, TextEncoding *used = nullptr);

// Encodes the editor's text back into the encoding it was read in; '\n' becomes CR LF.
QByteArray encodeTaskText(const QString &text, TextEncoding encoding);
