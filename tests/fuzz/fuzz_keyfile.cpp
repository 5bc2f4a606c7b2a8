// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Any bytes as a desktop entry, read as the login items are read (groups, values, localised
// values, lists), then a series of writes decoded from the input: a write that is refused
// changes nothing, a key written reads back as written, and every line of another group or key
// is still there, in order, byte for byte.

#include "fuzzsupport.h"
#include "platform/keyfile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

QByteArray bytesOf(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::string pick(FuzzedDataProvider &input, const std::vector<std::string> &known)
{
    const size_t choice = input.ConsumeIntegralInRange<size_t>(0, known.size());
    return choice < known.size() ? known[choice] : input.ConsumeRandomLengthString(12);
}

// Without the spaces and tabs at its ends, as the key file reads names.
QByteArray trimmedBlanks(QByteArray s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

// The file's lines that hold neither the group's header nor the key, each with its break: what
// a write of that key must leave as it was (a last line may gain a break).
QByteArrayList otherLines(const QByteArray &bytes, const QByteArray &key)
{
    QByteArrayList lines;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = trimmedBlanks(line);
        if (trimmed.startsWith('['))
            continue;
        const qsizetype equals = trimmed.indexOf('=');
        if (equals >= 0 && trimmedBlanks(trimmed.first(equals)) == key)
            continue;
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<std::string> groups
        = { "Desktop Entry", "Default Applications", "desktop entry", "G", "" };
    static const std::vector<std::string> keys
        = { "Name", "Name[zh_CN]", "Exec", "Hidden", "OnlyShowIn", "name", " Name", "A=B", "" };
    static const std::vector<std::string> locales = { "zh_CN.UTF-8", "sr_RS@latin", "C", "", "de" };

    FuzzedDataProvider input(data, size);
    KeyFile file(bytesOf(input.ConsumeRandomLengthString(4096)));

    // The reading never fails, whatever the bytes.
    for (const QByteArray &group : file.groups()) {
        FUZZ_CHECK(file.hasGroup(group));
        for (const std::string &key : keys) {
            const QByteArrayList all = file.values(group, bytesOf(key));
            const std::optional<QByteArray> first = file.value(group, bytesOf(key));
            FUZZ_CHECK(all.isEmpty() == !first);
            FUZZ_CHECK(!first || all.constFirst() == *first);
            if (first)
                (void)stringList(*first);
        }
        for (const std::string &locale : locales)
            (void)file.localeValue(group, "Name", bytesOf(locale));
    }

    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
        const QByteArray group = bytesOf(pick(input, groups));
        const QByteArray key = bytesOf(pick(input, keys));
        const QByteArray value = bytesOf(input.ConsumeRandomLengthString(32));
        const QByteArray before = file.bytes();
        const bool ok = file.setValue(group, key, value);
        if (!ok) {
            FUZZ_CHECK(file.bytes() == before);
            continue;
        }
        const bool blankAtAnEnd = !value.isEmpty()
            && (value.front() == ' ' || value.front() == '\t' || value.back() == ' '
                || value.back() == '\t');
        FUZZ_CHECK(blankAtAnEnd || file.value(group, key) == value);
        FUZZ_CHECK(otherLines(file.bytes(), key) == otherLines(before, key));
        FUZZ_CHECK(file.hasGroup(group));
    }
    return 0;
}
