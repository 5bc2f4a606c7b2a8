// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Starts Tempoly and the reference programs as a user's desktop would and measures them from
// outside: the moment of each launch (the stub writes it), the process's CPU time, wake-ups and
// memory. Prints rows of one Markdown table: figure, Tempoly, reference, ratio, goal.
//
//   bench_drive startup|schedule|idle|editor-memory --tempoly EXE --bare EXE --stub EXE [--runs N]
//
// Run it under an X display (QT_QPA_PLATFORM=xcb is set for the programs it starts).
#include "measures.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The bench's own environment, which each sandbox copies and then overrides.
extern char **environ;

namespace fs = std::filesystem;

namespace {

using namespace bench;

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double mean(const std::vector<double> &values)
{
    // NAN for an empty list, so no division by zero takes place.
    return values.empty()
        ? NAN
        : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

[[noreturn]] void die(const std::string &message)
{
    std::fprintf(stderr, "bench_drive: %s\n", message.c_str());
    // std::exit runs no destructors of local objects, so a Sandbox's temporary folder stays after
    // this.
    std::exit(1);
}

// A fresh place for one program: its folder (tasks and settings live beside the executable), a
// home, XDG folders and the file the stub writes to.
struct Sandbox
{
    fs::path root;
    fs::path program() const { return root / "program"; }
    fs::path data() const { return root / "data"; }
    fs::path config() const { return root / "config"; }
    fs::path stamps() const { return root / "stamps"; }

    explicit Sandbox(const fs::path &executable)
    {
        std::string pattern = (fs::temp_directory_path() / "tempoly-bench.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates the folder. With an empty executable
        // path, as for the reference programs, only the folders are made.
        if (!::mkdtemp(pattern.data()))
            die("cannot create a temporary folder");
        root = pattern;
        fs::create_directories(program());
        fs::create_directories(root / "home");
        if (!executable.empty())
            fs::copy_file(executable, program() / executable.filename());
    }
    // Removes everything below root, the copied program and the stamps file included.
    ~Sandbox() { fs::remove_all(root); }
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    void freshXdg()
    {
        // Gives the next start empty XDG data and config folders, so anything a previous start
        // wrote there is gone.
        fs::remove_all(data());
        fs::remove_all(config());
        fs::create_directories(data());
        fs::create_directories(config());
    }

    std::vector<std::string> environment() const
    {
        // The map keeps one value per key, so the assignments below replace any inherited value.
        // Entries without '=' are dropped.
        std::map<std::string, std::string> env;
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            const size_t equals = entry.find('=');
            if (equals != std::string::npos)
                env[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        env["HOME"] = (root / "home").string();
        env["XDG_DATA_HOME"] = data().string();
        env["XDG_CONFIG_HOME"] = config().string();
        // The file the stub writes its stamps into.
        env["TEMPOLY_BENCH_STAMPS"] = stamps().string();
        // Forces the X11 platform plugin for every program started, as the bench is run under an X
        // display.
        env["QT_QPA_PLATFORM"] = "xcb";
        std::vector<std::string> list;
        for (const auto &[key, value] : env)
            list.push_back(key + '=' + value);
        return list;
    }
};

// Spawns without waiting and returns the pid; argv[0] must be a path, as posix_spawn does no PATH
// search. quiet sends stdout and stderr to /dev/null. A failed spawn ends the bench.
pid_t start(const std::vector<std::string> &arguments, const std::vector<std::string> &environment,
    bool quiet = true)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        die("cannot start " + arguments[0] + ": " + std::strerror(result));
    return pid;
}

int finish(pid_t pid)
{
    int status = 0;
    // A wait interrupted by a signal is retried.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

// The stub may still be on its way when the program that started it has ended.
std::vector<Ns> waitForStamps(const fs::path &path, size_t count, int timeoutMs = 5000)
{
    // Polls every 2 ms until count stamps are read or the sleeps add up to timeoutMs, then returns
    // what there is. The caller checks the count.
    for (int waited = 0;; waited += 2) {
        std::vector<Ns> stamps = readStamps(path);
        if (stamps.size() >= count || waited >= timeoutMs)
            return stamps;
        sleepMs(2);
    }
}

void writeFile(const fs::path &path, const std::string &text)
{
    // Binary, so the \r\n line ends of the task files are written exactly as given.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        die("cannot write " + path.string());
}

// ---- /proc ---------------------------------------------------------------------------------

struct ProcSample
{
    // schedstat's first field: nanoseconds on a CPU, summed over every thread.
    Ns cpuNs = 0; // schedstat: time on a CPU, every thread
    long long cpuTicks = 0; // stat: utime + stime, every thread
    // Context switches, summed over the threads from each thread's status file.
    long long voluntary = 0;
    long long involuntary = 0;
    // VmRSS, VmHWM and RssAnon of the whole process, in kB; -1 when the field is absent.
    long long rssKb = 0;
    long long hwmKb = 0;
    long long anonKb = 0;
    int threads = 0;
};

long long statusValue(const std::string &status, const std::string &key)
{
    const size_t at = status.find(key + ':');
    // Parses the number after the first "key:"; atoll skips the spaces before it.
    return at == std::string::npos ? -1 : std::atoll(status.c_str() + at + key.size() + 1);
}

std::string slurp(const fs::path &path)
{
    // A file that cannot be read gives an empty string, which the callers' atoll reads as 0.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ProcSample sample(pid_t pid)
{
    ProcSample s;
    const fs::path proc = "/proc/" + std::to_string(pid);
    const std::string status = slurp(proc / "status");
    s.rssKb = statusValue(status, "VmRSS");
    s.hwmKb = statusValue(status, "VmHWM");
    s.anonKb = statusValue(status, "RssAnon");
    std::error_code error;
    // The error_code keeps a process that has already ended from throwing; the loop then finds no
    // threads and the sample stays zero.
    for (const auto &task : fs::directory_iterator(proc / "task", error)) {
        ++s.threads;
        // atoll stops at the first space, so only schedstat's first field is taken.
        s.cpuNs += std::atoll(slurp(task.path() / "schedstat").c_str());
        const std::string stat = slurp(task.path() / "stat");
        // The fields after the command name in parentheses; utime and stime are the 14th and
        // 15th of the line.
        const size_t close = stat.rfind(')');
        if (close != std::string::npos) {
            // rfind, because the command name may itself contain ')'. close + 2 skips ") ", so the
            // first field read is field 3, the state; fields 14 and 15 are added.
            std::istringstream fields(stat.substr(close + 2));
            std::string field;
            for (int i = 3; i <= 15 && fields >> field; ++i)
                if (i >= 14)
                    s.cpuTicks += std::atoll(field.c_str());
        }
        const std::string taskStatus = slurp(task.path() / "status");
        s.voluntary += statusValue(taskStatus, "voluntary_ctxt_switches");
        s.involuntary += statusValue(taskStatus, "nonvoluntary_ctxt_switches");
    }
    return s;
}

// ---- Options -------------------------------------------------------------------------------

struct Options
{
    std::string command;
    fs::path tempoly;
    fs::path bare;
    fs::path stub;
    int runs = 20;
};

Options parse(int argc, char *argv[])
{
    Options options;
    if (argc < 2)
        die("usage: bench_drive startup|schedule|idle|editor-memory --tempoly EXE --bare EXE "
            "--stub EXE [--runs N]");
    options.command = argv[1];
    // Options come as name-value pairs from argv[2] on; a final name without a value is ignored.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--tempoly")
            options.tempoly = fs::absolute(value);
        else if (name == "--bare")
            options.bare = fs::absolute(value);
        else if (name == "--stub")
            options.stub = fs::absolute(value);
        else if (name == "--runs")
            options.runs = std::max(1, std::atoi(value.c_str()));
        else
            die("unknown option " + name);
    }
    // All three programs must be named and exist, whatever the command.
    for (const fs::path &path : { options.tempoly, options.bare, options.stub })
        if (path.empty() || !fs::exists(path))
            die("--tempoly, --bare and --stub name the programs");
    return options;
}

// ---- Start-up ------------------------------------------------------------------------------

// Every file below the folders with what changes when it is written.
std::map<std::string, std::string> stampsBelow(const std::vector<fs::path> &folders)
{
    std::map<std::string, std::string> stamps;
    for (const fs::path &folder : folders) {
        std::error_code error;
        for (const auto &entry : fs::recursive_directory_iterator(folder, error)) {
            struct stat st;
            if (::lstat(entry.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            // Keyed by path. The value joins inode, modification time to the nanosecond and size,
            // so a rewrite or a replacement by rename shows as a different stamp. lstat does not
            // follow links.
            stamps[entry.path().string()] = std::to_string(st.st_ino) + ':'
                + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':'
                + std::to_string(st.st_size);
        }
    }
    return stamps;
}

// From the start of the program to the moment its stub ran, in ms.
double timeToLaunch(const Sandbox &box, const std::vector<std::string> &arguments)
{
    // The stamps file is removed first, so the one stamp read afterwards is this run's.
    fs::remove(box.stamps());
    // Taken before the spawn, so the figure spans spawning, the program's start-up, its launch and
    // the stub's own start.
    const Ns started = nowNs();
    const int status = finish(start(arguments, box.environment()));
    const std::vector<Ns> stamps = waitForStamps(box.stamps(), 1);
    // The program must exit normally and leave exactly one stamp.
    if (!WIFEXITED(status) || stamps.size() != 1)
        die("no launch from " + arguments[0]);
    return static_cast<double>(stamps[0] - started) / 1e6;
}

void startup(const Options &options)
{
    Sandbox tempoly(options.tempoly);
    // An empty path: a sandbox with no program copied, used for its environment and stamps file
    // alone.
    Sandbox bare({});
    const fs::path exe = tempoly.program() / options.tempoly.filename();
    const fs::path task = tempoly.root / "one.lst";
    // One item: delay 0, then the stub's path, with CRLF line ends.
    writeFile(task, "0\r\n" + options.stub.string() + "\r\n");

    // The stub's own cost: from spawning it to its stamp.
    std::vector<double> stubMs;
    for (int i = 0; i < options.runs; ++i)
        stubMs.push_back(timeToLaunch(bare, { options.stub.string() }));
    row("Stub's own cost: spawn to its stamp (median of " + std::to_string(options.runs) + ")",
        fixed(median(stubMs), 2) + " ms", "", "", "included in both sides");

    const std::vector<std::string> bareArguments
        = { options.bare.string(), options.stub.string(), "10" };
    for (int i = 0; i < 3; ++i) // Qt's libraries into the page cache
        timeToLaunch(bare, bareArguments);

    // Cold: the association written from nothing, in fresh XDG folders each time.
    const int coldRuns = std::max(1, options.runs / 4);
    std::vector<double> coldMs, coldBareMs, bareMs;
    for (int i = 0; i < coldRuns; ++i) {
        tempoly.freshXdg();
        coldMs.push_back(timeToLaunch(tempoly, { exe.string(), task.string() }));
        coldBareMs.push_back(timeToLaunch(bare, bareArguments));
    }
    // The cold bare runs count toward the warm comparison too, which therefore has coldRuns + runs
    // bare values.
    bareMs = coldBareMs;
    // Warm: the association already right.
    const auto before = stampsBelow({ tempoly.data(), tempoly.config() });
    std::vector<double> warmMs;
    for (int i = 0; i < options.runs; ++i) {
        warmMs.push_back(timeToLaunch(tempoly, { exe.string(), task.string() }));
        bareMs.push_back(timeToLaunch(bare, bareArguments));
    }
    const auto after = stampsBelow({ tempoly.data(), tempoly.config() });
    int changed = 0;
    for (const auto &[path, stamp] : after)
        changed += before.count(path) == 0 || before.at(path) != stamp;
    changed += static_cast<int>(std::count_if(before.begin(), before.end(),
        [&](const auto &entry) { return !after.count(entry.first); }));

    const double bareMedian = median(bareMs);
    row("Start-up to the launch of a 0-delay item, warm (median of " + std::to_string(options.runs)
            + ")",
        fixed(median(warmMs), 1) + " ms", fixed(bareMedian, 1) + " ms (bare Qt)",
        ratioText(median(warmMs), bareMedian), "≤ 1.1×");
    // The first start registers the file type; the MIME cache update it starts runs beside it.
    row("First start, file type not yet registered (median of " + std::to_string(coldRuns)
            + ", fresh XDG folders, bare Qt beside each)",
        fixed(median(coldMs), 1) + " ms", fixed(median(coldBareMs), 1) + " ms (bare Qt)",
        ratioText(median(coldMs), median(coldBareMs)), "≤ 1.1×");
    row("Files written by " + std::to_string(options.runs) + " warm starts",
        std::to_string(changed) + " of " + std::to_string(after.size()), "", "", "0");
}

// ---- Schedule ------------------------------------------------------------------------------

void printSchedule(const std::string &name, const std::vector<double> &errors,
    const std::vector<double> &reference)
{
    // Needs at least five errors in each list. The first five are items 2–6 and the last five
    // items 16–20, as the rows below name them.
    const std::vector<double> first(errors.begin(), errors.begin() + 5);
    const std::vector<double> last(errors.end() - 5, errors.end());
    const std::vector<double> refFirst(reference.begin(), reference.begin() + 5);
    const std::vector<double> refLast(reference.end() - 5, reference.end());
    const double med = median(absolute(errors));
    const double refMed = median(absolute(reference));
    const double max = maximum(absolute(errors));
    const double refMax = maximum(absolute(reference));
    row(name + ": median absolute error, items 2–20", fixed(med, 2) + " ms",
        fixed(refMed, 2) + " ms (bash sleep)", ratioText(med, refMed), "≤ 2 ms");
    row(name + ": largest absolute error", fixed(max, 2) + " ms",
        fixed(refMax, 2) + " ms (bash sleep)", ratioText(max, refMax), "≤ 10 ms");
    row(name + ": mean error, items 2–6 → 16–20",
        fixed(mean(first), 2) + " → " + fixed(mean(last), 2) + " ms",
        fixed(mean(refFirst), 2) + " → " + fixed(mean(refLast), 2) + " ms (bash sleep)", "",
        "no growth");
}

void schedule(const Options &options)
{
    std::string task;
    std::string script = "#!/bin/bash\n";
    for (size_t k = 0; k < scheduleDelays.size(); ++k) {
        const int delay = scheduleDelays[k];
        // Each delay goes into the task and, as a sleep, into the bash script, so both chains
        // launch the stub in the same order. A delay of 0 becomes sleep 0.01 for the first item
        // and sleep 1 for any later one; others go to sleep unchanged.
        task += std::to_string(delay) + "\r\n" + options.stub.string() + "\r\n";
        script += "sleep "
            + std::string(delay > 0 ? std::to_string(delay)
                    : k == 0        ? "0.01"
                                    : "1")
            + "\n" + options.stub.string() + "\n";
    }

    Sandbox tempoly(options.tempoly);
    const fs::path exe = tempoly.program() / options.tempoly.filename();
    writeFile(tempoly.root / "schedule.lst", task);
    tempoly.freshXdg();
    // Tempoly is waited for to its end; the stamps are then awaited, since the last stub may still
    // be starting.
    finish(
        start({ exe.string(), (tempoly.root / "schedule.lst").string() }, tempoly.environment()));
    const std::vector<Ns> ours = waitForStamps(tempoly.stamps(), scheduleDelays.size());

    Sandbox bash({});
    writeFile(bash.root / "chain.sh", script);
    finish(start({ "/bin/bash", (bash.root / "chain.sh").string() }, bash.environment()));
    const std::vector<Ns> chain = waitForStamps(bash.stamps(), scheduleDelays.size());
    // Either side with fewer stamps than items ends the bench.
    if (ours.size() != scheduleDelays.size() || chain.size() != scheduleDelays.size())
        die("the schedule did not launch every item");

    // A stamp comes the stub's own start after the launch; the launch itself is the moment. The
    // least of a few starts is the stub's own cost, the rest is how busy the machine was.
    std::vector<double> stubMs;
    for (int i = 0; i < 20; ++i)
        stubMs.push_back(timeToLaunch(bash, { options.stub.string() }));
    const double stubCost = *std::min_element(stubMs.begin(), stubMs.end());
    std::vector<double> errors = scheduleErrors(ours);
    std::vector<double> reference = scheduleErrors(chain);
    // Subtracted from every error of both chains alike, so an error can come out negative.
    for (std::vector<double> *list : { &errors, &reference })
        for (double &error : *list)
            error -= stubCost;
    printSchedule("Schedule, 20 items", errors, reference);
    // The individual errors go to stderr, leaving stdout to the table rows.
    std::fprintf(stderr, "errors of items 2-20 (ms, the stub's %.2f ms taken off): %s\n", stubCost,
        eachError(errors).c_str());
}

// ---- Waiting and memory --------------------------------------------------------------------

void idle(const Options &options)
{
    Sandbox tempoly(options.tempoly);
    Sandbox bare({});
    const fs::path exe = tempoly.program() / options.tempoly.filename();
    const fs::path task = tempoly.root / "wait.lst";
    writeFile(task, "13\r\n" + options.stub.string() + "\r\n");
    tempoly.freshXdg();
    // The association once, so that the measured start is an ordinary one.
    {
        const fs::path quick = tempoly.root / "quick.lst";
        // An item with delay 0 and an empty target; its start only writes the association before
        // the measured one.
        writeFile(quick, "0\r\n\r\n");
        finish(start({ exe.string(), quick.string() }, tempoly.environment()));
    }

    const pid_t ours = start({ exe.string(), task.string() }, tempoly.environment());
    const pid_t theirs
        = start({ options.bare.string(), options.stub.string(), "13000" }, bare.environment());
    // The first 1.5 s let start-up settle; the next 10 s are the measured wait, taken as the
    // difference of two samples.
    sleepMs(1500);
    const ProcSample ours0 = sample(ours), theirs0 = sample(theirs);
    sleepMs(10000);
    const ProcSample ours1 = sample(ours), theirs1 = sample(theirs);
    // Each is waited for to its end, after its launch.
    finish(ours);
    finish(theirs);
    if (waitForStamps(tempoly.stamps(), 1).size() != 1
        || waitForStamps(bare.stamps(), 1).size() != 1)
        die("the waiting programs did not launch");

    // CPU nanoseconds over the 10 s, in ms.
    const double cpu = static_cast<double>(ours1.cpuNs - ours0.cpuNs) / 1e6;
    const double refCpu = static_cast<double>(theirs1.cpuNs - theirs0.cpuNs) / 1e6;
    row("CPU time during a 10-s wait (schedstat, all threads)", fixed(cpu, 3) + " ms",
        fixed(refCpu, 3) + " ms (bare Qt)", ratioText(cpu, refCpu), "< 1 ms");
    row("CPU time during a 10-s wait (utime + stime)",
        std::to_string(ours1.cpuTicks - ours0.cpuTicks) + " ticks",
        std::to_string(theirs1.cpuTicks - theirs0.cpuTicks) + " ticks (bare Qt)", "",
        "0 (1 tick = " + std::to_string(1000 / ::sysconf(_SC_CLK_TCK)) + " ms)");
    row("Wake-ups during a 10-s wait: voluntary + involuntary context switches, "
            + std::to_string(ours1.threads) + " threads",
        std::to_string(ours1.voluntary - ours0.voluntary) + " + "
            + std::to_string(ours1.involuntary - ours0.involuntary),
        std::to_string(theirs1.voluntary - theirs0.voluntary) + " + "
            + std::to_string(theirs1.involuntary - theirs0.involuntary) + " (bare Qt, "
            + std::to_string(theirs1.threads) + " threads)",
        "", "none periodic");
    auto mib = [](long long kb) { return fixed(double(kb) / 1024, 1) + " MiB"; };
    // VmHWM is the peak since the process began, start-up included, not only the wait.
    row("Peak RSS (VmHWM), command-line run", mib(ours1.hwmKb), mib(theirs1.hwmKb) + " (bare Qt)",
        fixed(double(ours1.hwmKb) / double(theirs1.hwmKb), 3) + "×", "≤ 1.08×");
    row("Idle RSS (VmRSS), command-line run", mib(ours1.rssKb), mib(theirs1.rssKb) + " (bare Qt)",
        fixed(double(ours1.rssKb) / double(theirs1.rssKb), 3) + "×", "≤ 1.08×");
    row("Anonymous RSS (RssAnon), command-line run", mib(ours1.anonKb),
        mib(theirs1.anonKb) + " (bare Qt)", ratioText(double(ours1.anonKb), double(theirs1.anonKb)),
        "figure");
}

void editorMemory(const Options &options)
{
    Sandbox tempoly(options.tempoly);
    Sandbox bare({});
    const fs::path exe = tempoly.program() / options.tempoly.filename();
    // Ten task files of five items each, placed beside the executable where the program looks for
    // tasks.
    for (int i = 1; i <= 10; ++i) {
        std::string text;
        for (int item = 0; item < 5; ++item)
            text += std::to_string(item) + "\r\n/usr/bin/program-" + std::to_string(item) + "\r\n";
        writeFile(tempoly.program() / ("task" + std::to_string(i) + ".lst"), text);
    }
    tempoly.freshXdg();

    // Started with no task file. The bare programs get "-" and 600000 ms, so they launch nothing
    // and stay up well past the sampling.
    const pid_t ours = start({ exe.string() }, tempoly.environment());
    const pid_t theirs = start({ options.bare.string(), "-", "600000" }, bare.environment());
    // The bare window shows no text and so never loads a font; this one shows a line of Chinese.
    const pid_t withText
        = start({ options.bare.string(), "-", "600000", "任务 运行! 退出" }, bare.environment());
    // Three seconds for all three windows to settle before the one sample.
    sleepMs(3000);
    const ProcSample ourSample = sample(ours), theirSample = sample(theirs),
                     textSample = sample(withText);
    // None of the three would end in time on its own, so each is sent SIGTERM and then reaped.
    for (const pid_t pid : { ours, theirs, withText }) {
        ::kill(pid, SIGTERM);
        finish(pid);
    }
    auto mib = [](long long kb) { return fixed(double(kb) / 1024, 1) + " MiB"; };
    row("Peak RSS (VmHWM), editor with ten tasks", mib(ourSample.hwmKb),
        mib(theirSample.hwmKb) + " (bare Qt)",
        ratioText(double(ourSample.hwmKb), double(theirSample.hwmKb)), "≤ 1.15×");
    row("Idle RSS (VmRSS), editor with ten tasks", mib(ourSample.rssKb),
        mib(theirSample.rssKb) + " (bare Qt)",
        ratioText(double(ourSample.rssKb), double(theirSample.rssKb)), "≤ 1.15×");
    row("Idle RSS (VmRSS), editor with ten tasks, against a bare window with a line of text",
        mib(ourSample.rssKb), mib(textSample.rssKb) + " (bare Qt + label)",
        ratioText(double(ourSample.rssKb), double(textSample.rssKb)), "figure");
    row("Anonymous RSS (RssAnon), editor with ten tasks", mib(ourSample.anonKb),
        mib(theirSample.anonKb) + " (bare Qt)",
        ratioText(double(ourSample.anonKb), double(theirSample.anonKb)), "figure");
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = parse(argc, argv);
    // Each command prints its own rows; an unknown one ends the bench with status 1.
    if (options.command == "startup")
        startup(options);
    else if (options.command == "schedule")
        schedule(options);
    else if (options.command == "idle")
        idle(options);
    else if (options.command == "editor-memory")
        editorMemory(options);
    else
        die("unknown command " + options.command);
    return 0;
}
