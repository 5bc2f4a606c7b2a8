// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The task file readers and the writer on files of 1k and 100k lines, each against `wc -l`
// (started as a shell would start it) on the same file; a task of 1k lines, far more than users
// write, is read in under 1 ms. Prints rows of one Markdown table; Google Benchmark's own flags
// work as usual (--benchmark_filter=..., --benchmark_min_time=...).
#include "storage/taskfile.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const std::vector<int> sizes = { 1000, 100000 };
std::string folder;

std::string taskPath(int lines)
{
    return folder + "/lines-" + std::to_string(lines) + ".lst";
}

// Pairs of lines as users write them: a delay, then a path or an address.
void writeTask(int lines)
{
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 40);
    for (int i = 0; i < lines; ++i) {
        if (i % 2 == 0)
            text += std::to_string(i % 7) + "\r\n";
        else if (i % 6 == 1)
            text += "http://www.example.org/page/" + std::to_string(i) + "\r\n";
        else
            text += "/home/user/documents/report-" + std::to_string(i) + ".txt\r\n";
    }
    FILE *file = std::fopen(taskPath(lines).c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size()
        || std::fclose(file) != 0) {
        std::perror("bench_files");
        std::exit(1);
    }
}

QString qPath(const benchmark::State &state)
{
    return QString::fromStdString(taskPath(static_cast<int>(state.range(0))));
}

// As a run reads its task: the counting pass, the lists sized by it and the items read into
// them; their release is not timed.
void ReadTaskItemsBench(benchmark::State &state)
{
    const QString path = qPath(state);
    for (auto _ : state) {
        TaskItems items = readTaskItems(QFile::encodeName(path));
        benchmark::DoNotOptimize(items);
        state.PauseTiming();
        items = TaskItems();
        state.ResumeTiming();
    }
}

void CountTaskItemsBench(benchmark::State &state)
{
    const QString path = qPath(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(countTaskItems(QFile::encodeName(path)));
}

void LoadTaskTextBench(benchmark::State &state)
{
    const QString path = qPath(state);
    for (auto _ : state) {
        QByteArray text;
        loadTaskText(QFile::encodeName(path), text);
        benchmark::DoNotOptimize(text.data());
    }
}

void SaveTaskTextBench(benchmark::State &state)
{
    QByteArray text;
    loadTaskText(QFile::encodeName(qPath(state)), text);
    text.chop(2); // the editor's text: the writer adds the last line break
    const QString out = QString::fromStdString(folder + "/saved.lst");
    for (auto _ : state)
        saveTaskText(QFile::encodeName(out), text);
}

// wc -l as a command: the process's start included, its output thrown away.
void WcBench(benchmark::State &state)
{
    const std::string path = taskPath(static_cast<int>(state.range(0)));
    char *argv[] = { const_cast<char *>("wc"), const_cast<char *>("-l"),
        const_cast<char *>(path.c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start wc");
            break;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }
    posix_spawn_file_actions_destroy(&actions);
}

// Collects every run's wall time per iteration, by benchmark and size.
class Collector : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context &) override { return true; }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            const size_t slash = name.find('/');
            const std::string function = name.substr(0, slash);
            const int lines = std::atoi(name.c_str() + slash + 1);
            times[function][lines] = run.GetAdjustedRealTime(); // in ms, see Unit below
        }
    }
    std::map<std::string, std::map<int, double>> times;
};

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string linesText(int lines)
{
    return std::to_string(lines / 1000) + "k";
}

} // namespace

int main(int argc, char *argv[])
{
    char pattern[] = "/tmp/tempoly-bench-files.XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    folder = pattern;
    for (int lines : sizes)
        writeTask(lines);

    const std::vector<std::pair<const char *, void (*)(benchmark::State &)>> benches = {
        { "readTaskItems", ReadTaskItemsBench },
        { "countTaskItems", CountTaskItemsBench },
        { "loadTaskText", LoadTaskTextBench },
        { "saveTaskText", SaveTaskTextBench },
        { "wc -l", WcBench },
    };
    for (const auto &[name, function] : benches) {
        auto *bench = benchmark::RegisterBenchmark(name, function);
        for (int lines : sizes)
            bench->Arg(lines);
        bench->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto &wc = collector.times["wc -l"];
    for (const auto &[name, function] : benches) {
        const std::string function_name = name;
        if (function_name == "wc -l" || !collector.times.count(function_name))
            continue;
        const auto &times = collector.times[function_name];
        const bool reader = function_name != "saveTaskText";
        for (int lines : sizes) {
            if (!times.count(lines))
                continue;
            const double ms = times.at(lines);
            const double reference = wc.count(lines) ? wc.at(lines) : 0;
            std::string goal = reader && lines == sizes.front() ? "< 1 ms" : "figure";
            if (lines != sizes.front() && times.count(sizes.front()))
                goal += "; ×" + fixed(ms / times.at(sizes.front()), 1) + " of "
                    + linesText(sizes.front());
            std::printf("| %s, %s lines | %s ms | %s ms (wc -l) | %s | %s |\n",
                function_name.c_str(), linesText(lines).c_str(), fixed(ms, ms < 1 ? 3 : 2).c_str(),
                fixed(reference, 2).c_str(),
                reference > 0 ? (fixed(ms / reference, 2) + "×").c_str() : "–", goal.c_str());
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
