// The editor's run of a 20-item task with real timers and launches, twice: as it is, and with
// "start the next item now" given 700 ms into the 2-s wait of item 11. Each launch is the stub's
// stamp; its error is taken against its ideal moment (see errors()). Prints rows of one Markdown
// table. Run offscreen from a folder of its own: the task is written beside this executable, as
// the program keeps its tasks.
//   bench_hurry STUB
#include "app/editorwindow.h"
#include "app/systemservices.h"
#include "runner/taskrun.h"
#include "storage/taskfolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

using Ns = long long;

// As the command-line run's schedule in bench_drive: zeros, runs of equal delays, a new period.
const std::vector<int> delays = { 0, 1, 1, 1, 0, 1, 1, 0, 0, 2, 2, 1, 1, 1, 0, 1, 2, 1, 1, 1 };
constexpr int hurriedIndex = 10; // item 11, whose delay of 2 s repeats the period of item 10
constexpr int hurryAfterMs = 700;

Ns realtimeNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Ns(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::vector<Ns> readStamps(const QString &path)
{
    QFile file(path);
    std::vector<Ns> stamps;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                stamps.push_back(line.toLongLong());
    std::sort(stamps.begin(), stamps.end());
    return stamps;
}

// The least of 20 starts of the stub, from posix_spawn to its stamp: its own cost, which every
// stamp carries.
double stubCostMs(const QByteArray &stub, const QString &stamps)
{
    double least = 1e9;
    for (int i = 0; i < 20; ++i) {
        QFile::remove(stamps);
        char *argv[] = { const_cast<char *>(stub.constData()), nullptr };
        pid_t pid = 0;
        const Ns before = realtimeNs();
        if (::posix_spawn(&pid, stub.constData(), nullptr, nullptr, argv, environ) != 0)
            qFatal("cannot start the stub");
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::vector<Ns> stamp = readStamps(stamps);
        if (stamp.size() == 1)
            least = std::min(least, double(stamp[0] - before) / 1e6);
    }
    QFile::remove(stamps);
    return least;
}

// Each launch's error against its ideal moment, in ms, items 2-20. An item whose wait is a new
// period counts it from the launch before; one whose delay gives the period the timer already has
// is timed from the ideal tick before. The hurried item's ideal is the moment it was asked for,
// and the item after it counts its own delay from the hurried launch.
std::vector<double> errors(const std::vector<Ns> &stamps, Ns hurriedAt)
{
    std::vector<double> result;
    auto periodMs = [](int delay, Ns zero) { return delay > 0 ? Ns(delay) * 1000 : zero; };
    Ns previousPeriod = periodMs(delays[0], 10);
    Ns previousIdeal = stamps[0];
    for (size_t k = 1; k < delays.size(); ++k) {
        const Ns period = periodMs(delays[k], 1000);
        const bool hurried = hurriedAt && int(k) == hurriedIndex;
        const bool afterHurry = hurriedAt && int(k) == hurriedIndex + 1;
        const bool repeats = delays[k] > 0 && period == previousPeriod && !afterHurry;
        const Ns ideal
            = hurried ? hurriedAt : (repeats ? previousIdeal : stamps[k - 1]) + period * 1000000;
        result.push_back(double(stamps[k] - ideal) / 1e6);
        previousIdeal = ideal;
        previousPeriod = period;
    }
    return result;
}

struct Run
{
    std::vector<Ns> stamps;
    Ns hurriedAt = 0; // 0: no hurry
};

Run runInEditor(const QString &stamps, const QByteArray &stub, bool hurry)
{
    QFile::remove(stamps);
    const SystemServices system;
    QByteArray task;
    for (const int delay : delays)
        task += QByteArray::number(delay) + "\r\n" + stub + "\r\n";
    QFile file(QFile::decodeName(system.taskFolder().taskFilePath("hurry")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(task) != task.size())
        qFatal("cannot write the task");
    file.close();

    EditorWindow editor(system.services());
    for (const char *box : { "CheckBox1", "CheckBox2", "CheckBox3" })
        editor.findChild<QCheckBox *>(QLatin1StringView(box))->setChecked(false);
    editor.show();
    QCoreApplication::processEvents();

    Run run;
    QEventLoop loop;
    QObject::connect(&editor.run(), &TaskRun::finished, &loop, &QEventLoop::quit);
    if (hurry)
        QObject::connect(&editor.run(), &TaskRun::itemLaunched, &loop, [&](int item) {
            if (item != hurriedIndex)
                return;
            QTimer::singleShot(hurryAfterMs, Qt::PreciseTimer, &loop, [&] {
                run.hurriedAt = realtimeNs();
                editor.findChild<QAction *>(QStringLiteral("NextItemAction"))->trigger();
            });
        });
    editor.findChild<QAction *>(QStringLiteral("N6"))->trigger();
    loop.exec();
    // The last launch's stamp comes the stub's start after the run's end.
    for (int i = 0; i < 200 && readStamps(stamps).size() < delays.size(); ++i) {
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
    run.stamps = readStamps(stamps);
    if (run.stamps.size() != delays.size())
        qFatal("the run launched %zu items, not %zu", run.stamps.size(), delays.size());
    editor.close();
    QFile::remove(file.fileName());
    QFile::remove(QFile::decodeName(system.taskFolder().path() + "Tempoly.ini"));
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> absolute(std::vector<double> values)
{
    for (double &value : values)
        value = std::fabs(value);
    return values;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tempoly"));
    if (argc != 2)
        qFatal("usage: bench_hurry STUB");
    const QByteArray stub = argv[1];
    const QString stamps = QDir::tempPath() + QStringLiteral("/tempoly-hurry-")
        + QString::number(QCoreApplication::applicationPid());
    qputenv("TEMPOLY_BENCH_STAMPS", QFile::encodeName(stamps));

    const double stubMs = stubCostMs(stub, stamps);
    const Run plain = runInEditor(stamps, stub, false);
    const Run hurried = runInEditor(stamps, stub, true);
    std::vector<double> plainErrors = errors(plain.stamps, 0);
    std::vector<double> hurryErrors = errors(hurried.stamps, hurried.hurriedAt);
    for (std::vector<double> *list : { &plainErrors, &hurryErrors })
        for (double &error : *list)
            error -= stubMs;
    // Items 2-20 are errors 0-18; the hurried item is error hurriedIndex - 1.
    const double hurryLatency = hurryErrors[hurriedIndex - 1];
    hurryErrors.erase(hurryErrors.begin() + (hurriedIndex - 1));

    const std::vector<double> hurry = absolute(hurryErrors);
    const std::vector<double> reference = absolute(plainErrors);
    const double hurryMedian = median(hurry);
    const double referenceMedian = median(reference);
    const double hurryMax = *std::max_element(hurry.begin(), hurry.end());
    const double referenceMax = *std::max_element(reference.begin(), reference.end());
    std::printf("| Editor run, 20 items: median absolute error, items 2–20 (item 11 left out with "
                "the hurry) | %.2f ms with a hurry | %.2f ms (no hurry) | %.2f× | ≤ 2 ms |\n",
        hurryMedian, referenceMedian, hurryMedian / referenceMedian);
    std::printf("| Editor run, 20 items: largest absolute error, the same items | %.2f ms with a "
                "hurry | %.2f ms (no hurry) | %.2f× | ≤ 10 ms |\n",
        hurryMax, referenceMax, hurryMax / referenceMax);
    std::printf("| Editor run: \"start the next item now\" to the launch of item 11 | %.2f ms |  |"
                "  | ≤ 10 ms |\n",
        hurryLatency);
    std::string each;
    for (double error : hurryErrors) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", error);
        each += (each.empty() ? "" : " ") + std::string(text);
    }
    std::fprintf(stderr,
        "errors with a hurry, items 2-20 without 11 (ms, stub's %.2f ms off): %s\n", stubMs,
        each.c_str());
    return 0;
}
