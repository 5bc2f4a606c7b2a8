// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/taskfile.h"

#include "storage/delay.h"

#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/filesystem.h"

#include <algorithm>
#include <climits>
#include <utility>

// The three readers take the whole file into memory and walk it with one scanner; a task holds
// a few dozen lines.

namespace {

constexpr QByteArrayView byteOrderMark("\xef\xbb\xbf");

// A byte up to 0x20, a space or any control character, parts the tokens of the delays.
bool isSpaceOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// The lines of a file, read from its start on.
class TaskScanner
{
public:
    explicit TaskScanner(QByteArrayView file)
    {
        if (file.startsWith(byteOrderMark)) {
            m_mark = file.first(byteOrderMark.size());
            file = file.sliced(byteOrderMark.size());
        }
        const qsizetype eof = file.indexOf('\x1a');
        m_bytes = eof < 0 ? file : file.first(eof);
        // A file with no CR before its end has lines ended by LF alone, as editors on Linux
        // write them: under the CR rules it would be one single line, which can hold no task.
        m_break = m_bytes.contains('\r') ? '\r' : '\n';
    }

    // The UTF-8 byte-order mark the file begins with, or nothing: it is not read as text.
    QByteArrayView mark() const { return m_mark; }

    bool atEnd() const { return m_pos == m_bytes.size(); }

    // The line that a piece read from this scanner begins on, counted from 1.
    int lineOf(QByteArrayView piece) const
    {
        const qsizetype breaks = m_bytes.first(piece.data() - m_bytes.data()).count(m_break);
        return static_cast<int>(std::min<qsizetype>(breaks, INT_MAX - 1)) + 1;
    }

    // The rest of the current line; moves to the start of the next one. A lone LF does not end
    // a line under the CR rules: it stays part of the text. An LF right behind the CR belongs
    // to the break.
    QByteArrayView readLine()
    {
        qsizetype end = m_bytes.indexOf(m_break, m_pos);
        if (end < 0)
            end = m_bytes.size();
        const QByteArrayView line = m_bytes.sliced(m_pos, end - m_pos);
        m_pos = end;
        if (m_pos < m_bytes.size()) {
            ++m_pos;
            if (m_break == '\r' && m_pos < m_bytes.size() && m_bytes[m_pos] == '\n')
                ++m_pos;
        }
        return line;
    }

    // A delay's token: bytes up to 0x20 (whole blank lines too) are skipped, then up to 32
    // bytes above 0x20 are taken; the byte that ends the token is left unread. Empty only at
    // the end of the file.
    QByteArrayView readToken()
    {
        while (!atEnd() && isSpaceOrControl(m_bytes[m_pos]))
            ++m_pos;
        const qsizetype start = m_pos;
        while (!atEnd() && m_pos - start < 32 && !isSpaceOrControl(m_bytes[m_pos]))
            ++m_pos;
        return m_bytes.sliced(start, m_pos - start);
    }

private:
    QByteArrayView m_mark;
    QByteArrayView m_bytes;
    char m_break;
    qsizetype m_pos = 0;
};

} // namespace

TaskFileBytes readTaskFile(const QByteArray &path)
{
    TaskFileBytes file;
    if (const int err = FileSystem::readRegularFile(path, file.bytes))
        throw Error(fileErrorText(err, path));
    return file;
}

TaskItems readTaskItems(const QByteArray &path)
{
    return readTaskItems(readTaskFile(path));
}

TaskItems readTaskItems(const TaskFileBytes &file)
{
    // Sized once by the count, and by growing empty lists: unlike the sized constructors, growing
    // checks that the memory came, and a damaged file that asks for too much fails as "Out of
    // memory".
    TaskItems items;
    const int size = countTaskItems(file);
    items.delays.resize(size);
    items.targets.resize(size);
    TaskScanner scanner(file.bytes);
    int index = 0;
    while (!scanner.atEnd()) {
        // Running out of bytes before the number gives a delay of 0.
        const QByteArrayView token = scanner.readToken();
        qint32 delay = 0;
        const bool valid = token.isEmpty() || parseDelayToken(token, delay);
        // Whatever follows the number on its line is ignored; a bad number stops the reading
        // only once its line is behind.
        scanner.readLine();
        if (!valid) {
            items.invalidDelay.emplace(scanner.lineOf(token));
            break;
        }
        items.delays[index] = delay;
        // The target: the whole next line as written, empty at the end of the file.
        items.targets[index] = scanner.readLine().toByteArray();
        ++index;
    }
    items.delays.resize(index);
    items.targets.resize(index);
    return items;
}

int countTaskItems(const QByteArray &path)
{
    return countTaskItems(readTaskFile(path));
}

int countTaskItems(const TaskFileBytes &file)
{
    TaskScanner scanner(file.bytes);
    qint64 count = 0;
    while (!scanner.atEnd()) {
        scanner.readLine();
        scanner.readLine();
        ++count;
    }
    return static_cast<int>(std::min<qint64>(count, INT_MAX));
}

void loadTaskText(const QByteArray &path, QByteArray &text)
{
    loadTaskText(readTaskFile(path), text);
}

void loadTaskText(const TaskFileBytes &file, QByteArray &text)
{
    const QByteArray &data = file.bytes;
    const qsizetype start = text.size();
    // The mark, then every line that is not empty followed by CR LF: measured first, so that the
    // text grows once. The mark goes in front, so that saving the text keeps it.
    TaskScanner measure(data);
    qsizetype size = measure.mark().size();
    while (!measure.atEnd()) {
        const qsizetype length = measure.readLine().size();
        size += length > 0 ? length + 2 : 0;
    }
    text.reserve(start + size);
    TaskScanner scanner(data);
    text.append(scanner.mark());
    while (!scanner.atEnd()) {
        const QByteArrayView line = scanner.readLine();
        if (!line.isEmpty()) {
            text.append(line);
            text.append("\r\n");
        }
    }
    // A first line that holds the mark's bytes alone (behind empty lines, or the file would
    // begin with the mark) is saved at the start of the file, where it reads as the mark: it is
    // the mark already, so that the text loads back as it was saved.
    if (QByteArrayView(text).sliced(start).startsWith("\xef\xbb\xbf\r\n"))
        text.remove(start + byteOrderMark.size(), 2);
}

QByteArray saveTaskText(const QByteArray &path, const QByteArray &text)
{
    QByteArray data;
    data.reserve(text.size() + 2);
    data.append(text);
    data.append("\r\n", 2);
    if (const int err = writeFileAtomically(path, data))
        throw Error(fileErrorText(err, path));
    return data;
}
