// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The editor window on large tasks: loading a task into Memo1, saving it, and a change of tabs
// between two large tasks (which saves the one and loads the other), through the window's own
// handlers and controls, each beside the same done to a bare QPlainTextEdit by Qt alone (read
// the file, decode it, show it; take the text, encode it, save it with QSaveFile). Run offscreen
// from a folder of its own: the tasks are written beside this executable, as the program keeps
// them. Prints rows of one Markdown table.
//   bench_editor [LINES...]        (default 1000 10000 100000)
#include "app/editorwindow.h"
#include "app/systemservices.h"
#include "app/tabcontrol.h"
#include "storage/taskfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextCursor>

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
    QFile file(QFile::decodeName(folder.taskFilePath(name.toUtf8())));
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
        QFile::remove(QFile::decodeName(folder.taskFilePath(name.toUtf8())));
    QFile::remove(QFile::decodeName(folder.path() + "Tempoly.ini"));
}

Figures measure(int lines)
{
    const SystemServices system;
    removeTasks(system.taskFolder());
    writeTask(system.taskFolder(), QStringLiteral("a"), lines, 'a');
    writeTask(system.taskFolder(), QStringLiteral("b"), lines, 'b');

    EditorWindow form(system.services());
    auto *tabs = form.findChild<TabControl *>(QStringLiteral("TabControl1"));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    form.show();
    QCoreApplication::processEvents();
    if (tabs->count() != 2)
        qFatal("the editor did not list the two tasks");

    const int first = tabs->currentIndex();
    const int second = 1 - first;
    std::vector<double> loads, saves, changes;
    // Only edited text is saved: a character typed at the end, untimed, makes every save and
    // change of tabs below write the whole task.
    const auto edit = [&] {
        memo->moveCursor(QTextCursor::End);
        memo->insertPlainText(QStringLiteral("x"));
    };
    for (int round = 0; round < 3; ++round) {
        // Loading: what a change of tabs does once the old task is saved.
        loads.push_back(msOf([&] { form.showSelectedTask(); }));
        edit();
        saves.push_back(msOf([&] { form.saveSelectedTask(); }));
        edit();
        changes.push_back(msOf([&] { tabs->selectByUser(second); }));
        edit();
        changes.push_back(msOf([&] { tabs->selectByUser(first); }));
    }
    if (form.memoLineCount() < lines)
        qFatal("the editor holds %d lines, not %d", form.memoLineCount(), lines);
    form.hide();
    return { median(loads), median(saves), median(changes) };
}

// The reference: the same three jobs for a QPlainTextEdit and nothing else.
Figures measureBare(int lines)
{
    const SystemServices system;
    const TaskFolder &folder = system.taskFolder();
    removeTasks(folder);
    writeTask(folder, QStringLiteral("a"), lines, 'a');
    writeTask(folder, QStringLiteral("b"), lines, 'b');
    const QString files[] = { QFile::decodeName(folder.taskFilePath("a")),
        QFile::decodeName(folder.taskFilePath("b")) };

    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.resize(300, 300);
    editor.show();
    QCoreApplication::processEvents();
    const auto load = [&](const QString &file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file));
        editor.setPlainText(QString::fromUtf8(in.readAll()));
    };
    const auto save = [&](const QString &file) {
        QSaveFile out(file);
        const QByteArray bytes = editor.toPlainText().toUtf8();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            qFatal("cannot write %s", qPrintable(file));
    };
    const auto edit = [&] {
        editor.moveCursor(QTextCursor::End);
        editor.insertPlainText(QStringLiteral("x"));
    };
    std::vector<double> loads, saves, changes;
    int shown = 0;
    for (int round = 0; round < 3; ++round) {
        loads.push_back(msOf([&] { load(files[shown]); }));
        edit();
        saves.push_back(msOf([&] { save(files[shown]); }));
        for (int change = 0; change < 2; ++change) {
            edit();
            changes.push_back(msOf([&] {
                save(files[shown]);
                shown = 1 - shown;
                load(files[shown]);
            }));
        }
    }
    if (editor.document()->blockCount() < lines)
        qFatal("the bare editor holds %d lines, not %d", editor.document()->blockCount(), lines);
    return { median(loads), median(saves), median(changes) };
}

void printRow(const char *figure, double ms, double bare, int lines)
{
    std::printf("| Editor: %s, %dk lines | %.1f ms | %.1f ms (bare QPlainTextEdit) | %.2f× | "
                "10k lines < 100 ms |\n",
        figure, lines / 1000, ms, bare, ms / bare);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tempoly"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = { 1000, 10000, 100000 };
    for (const int lines : sizes) {
        const Figures bare = measureBare(lines);
        const Figures figures = measure(lines);
        printRow("load a task into Memo1", figures.load, bare.load, lines);
        printRow("save Memo1 into its task", figures.save, bare.save, lines);
        printRow("change tabs between two tasks", figures.change, bare.change, lines);
        std::fflush(stdout);
    }
    removeTasks(SystemServices().taskFolder());
    return 0;
}
