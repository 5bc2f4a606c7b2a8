// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A launch target for the benchmarks: appends the moment it ran (CLOCK_REALTIME in nanoseconds)
// as one line to the file named by $TEMPOLY_BENCH_STAMPS, and ends. It is started without
// arguments, as a task's target is.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

int main()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const char *path = std::getenv("TEMPOLY_BENCH_STAMPS");
    if (!path)
        return 1;
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%lld\n",
        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || length <= 0)
        return 1;
    const bool written = ::write(fd, line, static_cast<size_t>(length)) == length;
    ::close(fd);
    return written ? 0 : 1;
}
