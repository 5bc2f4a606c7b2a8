// The editor window on large tasks: loading a task into Memo1, saving it, and a change of tabs
// between two large tasks (which saves the one and loads the other), through the window's own
// handlers and controls. Run offscreen from a folder of its own: the tasks are written beside
// this executable, as the program keeps them. Prints rows of one Markdown table; the smaller
// size is the reference that shows whether the cost is linear.
#include "app/Unit1.h"
#include "app/application.h"
#include "app/memoedit.h"
#include "app/systemservices.h"
#include "app/tabcontrol.h"
#include "storage/taskfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

void writeTask(const TaskFolder &folder, const QString &name, int lines, char variant)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * 40);
    for (int i = 0; i < lines; ++i) {
        if (i % 2 == 0)
            text += QByteArray::number(i % 7) + "\r\n";
        else
            text += "/home/user/documents/" + QByteArray(1, variant) + "-report-"
                + QByteArray::number(i) + ".txt\r\n";
    }
    QFile file(QFile::decodeName(folder.TaskFilePath(name.toUtf8())));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

// The wall time of one call, with the events it left behind (layout, painting) handled.
double msOf(const std::function<void()> &call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures
{
    double load = 0;
    double save = 0;
    double change = 0;
};

void removeTasks(const TaskFolder &folder)
{
    for (const QString &name : { QStringLiteral("a"), QStringLiteral("b") })
        QFile::remove(QFile::decodeName(folder.TaskFilePath(name.toUtf8())));
    QFile::remove(QFile::decodeName(folder.path() + "Tempoly.ini"));
}

Figures measure(int lines)
{
    const SystemServices system;
    removeTasks(system.taskFolder());
    writeTask(system.taskFolder(), QStringLiteral("a"), lines, 'a');
    writeTask(system.taskFolder(), QStringLiteral("b"), lines, 'b');

    Application = TApplication();
    TForm1 form({}, system.services());
    form.show();
    QCoreApplication::processEvents();
    if (form.TabControl1->count() != 2)
        qFatal("the editor did not list the two tasks");

    const int first = form.TabControl1->currentIndex();
    const int second = 1 - first;
    std::vector<double> loads, saves, changes;
    // Only edited text is saved: a character typed at the end, untimed, makes every save and
    // change of tabs below write the whole task.
    const auto edit = [&] {
        form.Memo1->moveCursorToEnd();
        form.Memo1->insertPlainText(QStringLiteral("x"));
    };
    for (int round = 0; round < 3; ++round) {
        // Loading: what a change of tabs does once the old task is saved.
        loads.push_back(msOf([&] { form.TabControl1Change(); }));
        edit();
        saves.push_back(msOf([&] { form.TabControl1Changing(); }));
        edit();
        changes.push_back(msOf([&] { form.TabControl1->selectByUser(second); }));
        edit();
        changes.push_back(msOf([&] { form.TabControl1->selectByUser(first); }));
    }
    if (form.memoLineCount() < lines)
        qFatal("Memo1 holds %d lines, not %d", form.memoLineCount(), lines);
    form.hide();
    return { median(loads), median(saves), median(changes) };
}

void printRow(const char *figure, double ms, double reference, int lines, int referenceLines)
{
    std::printf("| Editor: %s, %dk lines | %.0f ms | %.0f ms (%dk lines) | %.1f× | < 1 s; linear "
                "(≤ 11× for 10× the lines) |\n",
        figure, lines / 1000, ms, reference, referenceLines / 1000, ms / reference);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tempoly"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    const int large = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int small = large / 10;
    const Figures reference = measure(small);
    const Figures figures = measure(large);
    printRow("load a task into Memo1", figures.load, reference.load, large, small);
    printRow("save Memo1 into its task", figures.save, reference.save, large, small);
    printRow("change tabs between two tasks", figures.change, reference.change, large, small);
    removeTasks(SystemServices().taskFolder());
    return 0;
}
