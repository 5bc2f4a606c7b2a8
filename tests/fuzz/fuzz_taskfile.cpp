// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Any bytes as a task file: the three readers never crash, hang or take more memory than the
// file's size calls for, agree with a plain model of the rules and with each other, and the line
// reader and the writer round-trip.

#include "fuzzsupport.h"
#include "platform/error.h"
#include "storage/delay.h"
#include "storage/taskfile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The rules, written for reading rather than speed: a UTF-8 byte-order mark at the start is not
// read, nor is anything from the first 0x1A on. In what is left a line ends at CR, and an LF
// right behind the CR belongs to the break; when what is left holds no CR, a line ends at LF.
struct Model
{
    explicit Model(std::string_view file)
    {
        if (file.substr(0, 3) == "\xef\xbb\xbf") {
            mark = file.substr(0, 3);
            file.remove_prefix(3);
        }
        bytes = file.substr(0, file.find('\x1a'));
        lineBreak = bytes.find('\r') == std::string_view::npos ? '\n' : '\r';
    }

    std::string_view mark;
    std::string_view bytes;
    char lineBreak;

    size_t lineEndAt(size_t pos) const
    {
        const size_t found = bytes.find(lineBreak, pos);
        return found == std::string_view::npos ? bytes.size() : found;
    }
    size_t afterBreak(size_t pos) const
    {
        if (pos < bytes.size()) {
            ++pos;
            if (lineBreak == '\r' && pos < bytes.size() && bytes[pos] == '\n')
                ++pos;
        }
        return pos;
    }
    size_t nextLine(size_t pos) const { return afterBreak(lineEndAt(pos)); }

    int count() const
    {
        int n = 0;
        for (size_t pos = 0; pos < bytes.size(); pos = nextLine(nextLine(pos)))
            ++n;
        return n;
    }

    // The mark stays in front of the lines, for the editor to keep it.
    std::string text() const
    {
        std::string out(mark);
        for (size_t pos = 0; pos < bytes.size(); pos = nextLine(pos)) {
            const std::string_view line = bytes.substr(pos, lineEndAt(pos) - pos);
            if (!line.empty()) {
                out += line;
                out += "\r\n";
            }
        }
        // A first line of the mark alone is the mark.
        if (out.compare(0, 5, "\xef\xbb\xbf\r\n") == 0)
            out.erase(3, 2);
        return out;
    }

    static bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

    struct Items
    {
        std::vector<int32_t> delays;
        std::vector<std::string> targets;
        bool failed = false;
    };

    Items items() const
    {
        Items out;
        size_t pos = 0;
        while (pos < bytes.size()) {
            while (pos < bytes.size() && isBlank(bytes[pos]))
                ++pos;
            int32_t delay = 0;
            bool ok = true;
            if (pos < bytes.size()) {
                std::string token;
                while (pos < bytes.size() && !isBlank(bytes[pos]) && token.size() < 32)
                    token += bytes[pos++];
                qint32 value = 0;
                ok = parseDelayToken(QByteArrayView(token.data(), qsizetype(token.size())), value);
                delay = value;
            }
            pos = nextLine(pos);
            if (!ok) {
                out.failed = true;
                return out;
            }
            out.delays.push_back(delay);
            const size_t end = lineEndAt(pos);
            out.targets.emplace_back(bytes.substr(pos, end - pos));
            pos = afterBreak(end);
        }
        return out;
    }
};

QByteArray bytesOf(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Heap a reader may take at its peak beyond the file's bytes: the file once in memory, the
// text or the item arrays (doubling, so up to three times the items during a resize) and the
// targets, and a fixed allowance for the allocator's rounding.
constexpr long long fixedAllowance = 4 * 1024;

// What a target takes beside its bytes: a string's header and its closing NUL.
constexpr long long targetOverhead = 32;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const long long inputSize = static_cast<long long>(size);
    const Model model(input);
    const QByteArray path = QFile::encodeName(fuzz::scratchFile("task.lst"));
    fuzz::writeBytes(path, QByteArrayView(input.data(), qsizetype(size)));

    // The counting pass.
    int count = 0;
    {
        fuzz::HeapPeak heap;
        count = countTaskItems(path);
        FUZZ_CHECK(heap.peak() <= inputSize + fixedAllowance);
    }
    FUZZ_CHECK(count == model.count());

    // The same bytes again behind a first line of about 64 KiB whose length the input chooses:
    // a larger file, with the input at a place of its choosing.
    {
        const size_t offset = size == 0 ? 0 : data[0] % std::min<size_t>(size, 64);
        std::string padded(65536 - offset, 'p');
        padded.append(input);
        const QByteArray paddedPath = QFile::encodeName(fuzz::scratchFile("padded.lst"));
        fuzz::writeBytes(paddedPath, QByteArrayView(padded.data(), qsizetype(padded.size())));
        FUZZ_CHECK(countTaskItems(paddedPath) == Model(padded).count());
    }

    // The entry reader, which sizes its lists by the counting pass, as a run needs them.
    const Model::Items expected = model.items();
    TaskItems read;
    {
        fuzz::HeapPeak heap;
        read = readTaskItems(path);
        // The file, the lists sized for every pair counted, then each target once more as a
        // string of its own.
        const long long items = static_cast<long long>(count) + 1;
        FUZZ_CHECK(heap.peak() <= 2 * inputSize
                + 3 * items * qsizetype(sizeof(qint32) + sizeof(QByteArray)) * 2
                + items * targetOverhead + fixedAllowance);
    }
    FUZZ_CHECK(read.invalidDelay.has_value() == expected.failed);
    if (read.invalidDelay)
        FUZZ_CHECK(read.invalidDelay->text() == QLatin1String("Invalid numeric input"));
    QList<QByteArray> &targets = read.targets;
    FUZZ_CHECK(read.delays.size() == qsizetype(expected.delays.size()));
    FUZZ_CHECK(targets.size() == qsizetype(expected.targets.size()));
    for (size_t i = 0; i < expected.delays.size(); ++i) {
        FUZZ_CHECK(read.delays[qsizetype(i)] == expected.delays[i]);
        FUZZ_CHECK(targets[qsizetype(i)] == bytesOf(expected.targets[i]));
    }
    FUZZ_CHECK(count >= read.delays.size());
    // Each target is a string of its own: changing one leaves its neighbours alone.
    if (targets.size() >= 2) {
        targets[0].append('#');
        FUZZ_CHECK(targets[1] == bytesOf(expected.targets[1]));
        FUZZ_CHECK(targets[0] == bytesOf(expected.targets[0]) + '#');
    }

    // The line reader, into an empty text and behind some text already there. It takes the file
    // once and the text once.
    const QByteArray text = bytesOf(model.text());
    QByteArray loaded;
    {
        fuzz::HeapPeak heap;
        loadTaskText(path, loaded);
        FUZZ_CHECK(heap.peak() <= inputSize + text.size() + fixedAllowance);
    }
    FUZZ_CHECK(loaded == text);
    QByteArray appended("before\r\n");
    loadTaskText(path, appended);
    FUZZ_CHECK(appended == "before\r\n" + text);

    // The writer stores the text and one CR LF; loading what it saved gives the text again (its
    // last line break becomes an empty line, which the line reader drops).
    const QByteArray saved = QFile::encodeName(fuzz::scratchFile("saved.lst"));
    saveTaskText(saved, loaded);
    FUZZ_CHECK(fuzz::readBytes(saved) == loaded + "\r\n");
    QByteArray reloaded;
    loadTaskText(saved, reloaded);
    FUZZ_CHECK(reloaded == loaded);

    // The writer takes any bytes as they are.
    const QByteArray raw(input.data(), qsizetype(size));
    saveTaskText(saved, raw);
    FUZZ_CHECK(fuzz::readBytes(saved) == raw + "\r\n");
    return 0;
}
