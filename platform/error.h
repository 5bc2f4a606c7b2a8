// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A failure that abandons the current event handler. Its text is exactly what the user reads in
// the error box; it is thrown where the failure happens and caught only at the edge of an event.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &text)
        : std::runtime_error(text.toStdString())
    { }
    explicit Error(const char *text)
        : std::runtime_error(text)
    { }

    QString text() const { return QString::fromUtf8(what()); }
};

// The run time's text for a file operation on path that failed with the system error number err:
// "File not found" (no such file), "Invalid filename" (no such folder), "File access denied",
// "Out of memory" or "I/O error %d".
QString fileErrorText(int err, const QByteArray &path);

// The text of an error box: the error's text with a full stop appended when its last character
// comes after the full stop in the character table (a letter or a digit, not a quote or "!").
QString errorBoxText(const QString &text);
