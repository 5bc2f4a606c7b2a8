// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Any bytes as an existing settings file, then a series of writes decoded from the input: every
// key written reads back as written, a write that is refused changes nothing, and the lines a
// write did not touch are still there, byte for byte.

#include "fuzzsupport.h"
#include "platform/inifile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trimmed(std::string s)
{
    while (!s.empty() && isBlank(s.front()))
        s.erase(s.begin());
    while (!s.empty() && isBlank(s.back()))
        s.pop_back();
    return s;
}

std::string lowered(std::string s)
{
    for (char &c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return s;
}

bool holdsLineBreak(const std::string &s)
{
    return s.find_first_of("\r\n") != std::string::npos;
}

// Whether the writer takes these names and this value: each must fit on one line, and a name
// must read back as a name.
bool writable(const std::string &section, const std::string &key, const std::string &value)
{
    const std::string s = trimmed(section);
    const std::string k = trimmed(key);
    if (s.empty() || s.find(']') != std::string::npos || holdsLineBreak(s))
        return false;
    if (k.empty() || k.find('=') != std::string::npos || k.front() == '[' || k.front() == ';'
        || holdsLineBreak(k))
        return false;
    return !holdsLineBreak(value);
}

// A line of the file as bytes: its text and its break (LF, CR LF, a lone CR, or none at the end).
struct Line
{
    std::string text;
    std::string brk;
    bool operator==(const Line &) const = default;
};

std::vector<Line> linesOf(const QByteArray &bytes)
{
    std::vector<Line> lines;
    const std::string s = bytes.toStdString();
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t end = s.find_first_of("\r\n", pos);
        Line line;
        if (end == std::string::npos) {
            line.text = s.substr(pos);
            pos = s.size();
        } else {
            line.text = s.substr(pos, end - pos);
            size_t next = end;
            if (s[next] == '\r')
                ++next;
            if (next < s.size() && s[next] == '\n')
                ++next;
            line.brk = s.substr(end, next - end);
            pos = next;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// After a write, the old file's lines are all still there, in order and byte for byte, but for
// at most one: the key's line, whose text may change (its break stays), or the file's last line,
// which may gain a break before the new lines behind it.
void checkUntouched(const QByteArray &before, const QByteArray &after)
{
    const std::vector<Line> old = linesOf(before);
    const std::vector<Line> now = linesOf(after);
    size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    size_t tail = 0;
    while (tail < old.size() - head && tail < now.size() - head
        && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const size_t oldMiddle = old.size() - head - tail;
    const size_t newMiddle = now.size() - head - tail;
    FUZZ_CHECK(oldMiddle <= 1);
    if (oldMiddle == 1) {
        FUZZ_CHECK(newMiddle >= 1);
        const Line &was = old[head];
        const Line &is = now[head];
        const bool keyLineChanged = newMiddle == 1 && was.brk == is.brk;
        const bool lastLineGainedBreak
            = tail == 0 && was.brk.empty() && !is.brk.empty() && was.text == is.text;
        FUZZ_CHECK(keyLineChanged || lastLineGainedBreak);
    }
}

// A name from a few that the program uses, in varied spellings, or any bytes.
std::string pickName(FuzzedDataProvider &input, const std::vector<std::string> &known)
{
    const size_t choice = input.ConsumeIntegralInRange<size_t>(0, known.size());
    if (choice < known.size())
        return known[choice];
    return input.ConsumeRandomLengthString(12);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<std::string> sections = { "Set", "set", " SET\t", "Other", "[x", "" };
    static const std::vector<std::string> keys
        = { "Min", "Close", "OnTime", "Disp", "Time", "Last", "min", " time ", "k", ";c", "" };

    FuzzedDataProvider input(data, size);
    const QByteArray path = QFile::encodeName(fuzz::scratchFile("Tempoly.ini"));
    const std::string initial = input.ConsumeRandomLengthString(4096);
    fuzz::writeBytes(path, QByteArrayView(initial.data(), qsizetype(initial.size())));

    // Every key written so far, by its names as matched (trimmed, any case), and its value.
    std::map<std::pair<std::string, std::string>,
        std::pair<std::pair<std::string, std::string>, std::string>>
        written;
    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
        const std::string section = pickName(input, sections);
        const std::string key = pickName(input, keys);
        std::string value = input.ConsumeRandomLengthString(64);
        // Now and then a value beyond the 2047 bytes that come back.
        if (input.ConsumeIntegralInRange<int>(0, 15) == 0)
            value = std::string(size_t(input.ConsumeIntegralInRange<int>(2000, 2100)), 'v') + value;

        const QByteArray before = fuzz::readBytes(path);
        const bool ok
            = writeIniValue(path, QByteArrayView(section.data(), qsizetype(section.size())),
                QByteArrayView(key.data(), qsizetype(key.size())),
                QByteArrayView(value.data(), qsizetype(value.size())));
        const QByteArray after = fuzz::readBytes(path);
        FUZZ_CHECK(ok == writable(section, key, value));
        if (!ok) {
            FUZZ_CHECK(after == before);
            continue;
        }
        // FUZZ_VERBOSE=1 shows each write when a failing input is replayed.
        if (std::getenv("FUZZ_VERBOSE"))
            std::fprintf(stderr, "write [%s] %s=%s\nbefore: %s\nafter:  %s\n", section.c_str(),
                key.c_str(), value.c_str(), before.toPercentEncoding().constData(),
                after.toPercentEncoding().constData());
        checkUntouched(before, after);
        written[{ lowered(trimmed(section)), lowered(trimmed(key)) }] = { { section, key }, value };

        for (const auto &[match, entry] : written) {
            const auto &[names, expected] = entry;
            const QByteArray back = readIniValue(path,
                QByteArrayView(names.first.data(), qsizetype(names.first.size())),
                QByteArrayView(names.second.data(), qsizetype(names.second.size())),
                QByteArray("<default>"));
            FUZZ_CHECK(back == QByteArray::fromStdString(expected.substr(0, 2047)));
        }
    }
    return 0;
}
