// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The editor's run of a 20-item task with real timers and launches, twice: as it is, and with
// "start the next item now" given 700 ms into the 2-s wait of item 11. Each launch is the stub's
// stamp; its error is taken against its ideal moment (scheduleErrors()). Prints rows of one
// Markdown table. Run offscreen from a folder of its own: the task is written beside this
// executable, as the program keeps its tasks.
//   bench_hurry STUB
#include "measures.h"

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
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

using namespace bench;

constexpr int hurriedIndex = 10; // item 11, whose delay of 2 s repeats the period of item 10
constexpr int hurryAfterMs = 700;

// The least of 20 starts of the stub, from posix_spawn to its stamp: its own cost, which every
// stamp carries.
double stubCostMs(const QByteArray &stub, const std::string &stamps)
{
    double least = 1e9;
    for (int i = 0; i < 20; ++i) {
        std::remove(stamps.c_str());
        char *argv[] = { const_cast<char *>(stub.constData()), nullptr };
        pid_t pid = 0;
        const Ns before = nowNs();
        if (::posix_spawn(&pid, stub.constData(), nullptr, nullptr, argv, environ) != 0)
            qFatal("cannot start the stub");
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::vector<Ns> stamp = readStamps(stamps);
        if (stamp.size() == 1)
            least = std::min(least, double(stamp[0] - before) / 1e6);
    }
    std::remove(stamps.c_str());
    return least;
}

struct Run
{
    std::vector<Ns> stamps;
    Ns hurriedAt = 0; // 0: no hurry
};

Run runInEditor(const std::string &stamps, const QByteArray &stub, bool hurry)
{
    std::remove(stamps.c_str());
    const SystemServices system;
    QByteArray task;
    for (const int delay : scheduleDelays)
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
                run.hurriedAt = nowNs();
                editor.findChild<QAction *>(QStringLiteral("NextItemAction"))->trigger();
            });
        });
    editor.findChild<QAction *>(QStringLiteral("N6"))->trigger();
    loop.exec();
    // The last launch's stamp comes the stub's start after the run's end.
    for (int i = 0; i < 200 && readStamps(stamps).size() < scheduleDelays.size(); ++i) {
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
    run.stamps = readStamps(stamps);
    if (run.stamps.size() != scheduleDelays.size())
        qFatal("the run launched %zu items, not %zu", run.stamps.size(), scheduleDelays.size());
    editor.close();
    QFile::remove(file.fileName());
    QFile::remove(QFile::decodeName(system.taskFolder().path() + "Tempoly.ini"));
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tempoly"));
    if (argc != 2)
        qFatal("usage: bench_hurry STUB");
    const QByteArray stub = argv[1];
    const std::string stamps = QFile::encodeName(QDir::tempPath()).toStdString() + "/tempoly-hurry-"
        + std::to_string(QCoreApplication::applicationPid());
    qputenv("TEMPOLY_BENCH_STAMPS", QByteArray::fromStdString(stamps));

    const double stubMs = stubCostMs(stub, stamps);
    const Run plain = runInEditor(stamps, stub, false);
    const Run hurried = runInEditor(stamps, stub, true);
    std::vector<double> plainErrors = scheduleErrors(plain.stamps);
    std::vector<double> hurryErrors
        = scheduleErrors(hurried.stamps, { hurriedIndex, hurried.hurriedAt });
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
    const double hurryMax = maximum(hurry);
    const double referenceMax = maximum(reference);
    row("Editor run, 20 items: median absolute error, items 2–20 (item 11 left out with the "
        "hurry)",
        fixed(hurryMedian, 2) + " ms with a hurry", fixed(referenceMedian, 2) + " ms (no hurry)",
        ratioText(hurryMedian, referenceMedian), "≤ 2 ms");
    row("Editor run, 20 items: largest absolute error, the same items",
        fixed(hurryMax, 2) + " ms with a hurry", fixed(referenceMax, 2) + " ms (no hurry)",
        ratioText(hurryMax, referenceMax), "≤ 10 ms");
    row("Editor run: \"start the next item now\" to the launch of item 11",
        fixed(hurryLatency, 2) + " ms", "", "", "≤ 10 ms");
    std::fprintf(stderr,
        "errors with a hurry, items 2-20 without 11 (ms, stub's %.2f ms off): %s\n", stubMs,
        eachError(hurryErrors).c_str());
    return 0;
}
