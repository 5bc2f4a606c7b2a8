// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the fuzz targets share: a scratch folder on a memory file system and a measure of the
// heap a call takes at its peak.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sanitizer/allocator_interface.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

// A folder of this process's own, removed at exit: /dev/shm when there is one, so that the
// readers see real files without a disk behind them.
inline const QString &scratchFolder()
{
    static const QString folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        const QString path = QStringLiteral("%1/tempoly-fuzz-%2").arg(base).arg(::getpid());
        if (!QDir().mkpath(path)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
            std::abort();
        }
        std::atexit([] { QDir(scratchFolder()).removeRecursively(); });
        return path;
    }();
    return folder;
}

inline QString scratchFile(const char *name)
{
    return scratchFolder() + QLatin1Char('/') + QLatin1String(name);
}

inline void writeBytes(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), bytes.size()) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::abort();
    }
    return file.readAll();
}

// A broken rule: tells which and stops the fuzzer with the input kept as a crash.
[[noreturn]] inline void broken(const char *rule)
{
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::broken(#condition);                                                            \
    } while (false)

// The most heap that the calls made while one of these lives held at once, beyond what was held
// when it was made. Counts this thread's allocations only (the fuzzer's own threads allocate too).
class HeapPeak
{
public:
    HeapPeak()
    {
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
            return true;
        }();
        (void)installed;
        state().current = 0;
        state().peak = 0;
        state().active = true;
    }
    ~HeapPeak() { state().active = false; }
    HeapPeak(const HeapPeak &) = delete;
    HeapPeak &operator=(const HeapPeak &) = delete;

    long long peak() const { return state().peak; }

private:
    struct State
    {
        bool active = false;
        long long current = 0;
        long long peak = 0;
    };
    static State &state()
    {
        static thread_local State s;
        return s;
    }
    static void onMalloc(const volatile void *, size_t size)
    {
        State &s = state();
        if (!s.active)
            return;
        s.current += static_cast<long long>(size);
        if (s.current > s.peak)
            s.peak = s.current;
    }
    static void onFree(const volatile void *pointer)
    {
        State &s = state();
        if (s.active && pointer)
            s.current -= static_cast<long long>(
                __sanitizer_get_allocated_size(const_cast<const void *>(pointer)));
    }
};

} // namespace fuzz
