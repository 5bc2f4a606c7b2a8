// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A program, not a script, that tells how it was started, as the launcher tests' script stubs do:
// "elf" and then its arguments, each ended by a NUL byte, into $TEMPOLY_STUB_LOG/<pid>, which
// appears whole (renamed into place) or not at all. With TEMPOLY_STUB_ARGV0 set, its argv[0]
// comes before the arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    const char *log = std::getenv("TEMPOLY_STUB_LOG");
    if (!log)
        return 1;
    const std::string path = std::string(log) + '/' + std::to_string(::getpid());
    const std::string part = path + ".part";
    std::FILE *file = std::fopen(part.c_str(), "wb");
    if (!file)
        return 1;
    std::fwrite("elf", 1, 4, file);
    for (int i = std::getenv("TEMPOLY_STUB_ARGV0") ? 0 : 1; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, file);
    if (std::fclose(file) != 0)
        return 1;
    return std::rename(part.c_str(), path.c_str()) == 0 ? 0 : 1;
}
