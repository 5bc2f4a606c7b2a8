// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/commandline.h"
#include "app/editorwindow.h"
#include "app/runwindow.h"
#include "app/systemservices.h"
#include "app/taskcheck.h"
#include "app/translations.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/singleinstance.h"
#include "platform/targetprobe.h"
#include "platform/terminationsignals.h"
#include "platform/windowsystem.h"
#include "runner/taskplan.h"
#include "storage/loginitems.h"
#include "storage/taskfile.h"
#include "storage/visibletext.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QSessionManager>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Where the tasks and the settings file live, for --help. The folders' bytes as they are: a name
// may be in any encoding.
QByteArray folderLines()
{
    const TaskFolder folder = chooseTaskFolder(folderLayout);
    if (folder.settingsPath() == folder.path())
        return "The tasks and the settings file Tempoly.ini live in the program's folder:\n  "
            + folder.path() + '\n';
    return "The tasks live in:\n  " + folder.path()
        + "\nThe settings file Tempoly.ini lives in:\n  " + folder.settingsPath() + '\n';
}

// Writes an answer to the terminal's question on standard output; answers the program's status.
int answer(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // An answer that could not be written all (a full disk, a closed pipe) is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(
            stderr, "tempoly: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

QByteArray helpText()
{
    // The folder's bytes as they are: the name may be in any encoding.
    return "Tempoly starts a series of programs, documents and web pages one after another,\n"
           "each after a delay of its own.\n"
           "\n"
        + usageLines()
        + "\n"
          "Without an argument it opens the task editor. With the path of a task file\n"
          "(\"*.lst\": line pairs of a delay in seconds and a target) it runs that task and\n"
          "ends after its last item; arguments after the task file are ignored. A task file\n"
          "whose name begins with - is given after --, as in tempoly -- --help, or as\n"
          "./--help.\n"
          "\n"
        + folderLines() + "\n" + optionLines();
}

// --check: the task's items as a run would read them and what each would do; nothing starts.
// An error follows on standard error, naming the file as it was given and, for a bad delay, the
// line: "a.lst: File not found.", "a.lst:3: Invalid numeric input.".
int checkTask(const QByteArray &path)
{
    TaskFileBytes file;
    TaskPlan plan;
    try {
        file = readTaskFile(path);
        plan = planTask(file, SystemTargetProbe());
    } catch (const Error &error) {
        plan.error = errorBoxText(error.text());
    } catch (const std::bad_alloc &) {
        plan.error = errorBoxText(QStringLiteral("Out of memory"));
    }
    const int status = checkStatus(plan);
    if (answer(checkLines(plan, file)) != 0)
        return status != 0 ? status : 1;
    if (!plan.error.isEmpty()) {
        QByteArray place = terminalText(path);
        if (plan.errorLine > 0)
            place += ':' + QByteArray::number(plan.errorLine);
        std::fprintf(stderr, "%s: %s\n", place.constData(), plan.error.toLocal8Bit().constData());
    }
    return status;
}

// --login-items: a line per autostart entry, every field as a terminal shows it safely.
int listLogin()
{
    LoginItems list;
    try {
        list = listLoginItems();
    } catch (const Error &error) {
        std::fprintf(stderr, "tempoly: %s\n", error.text().toLocal8Bit().constData());
        return 2;
    }
    QByteArray lines;
    for (const LoginItem &item : list.items)
        lines += terminalText(item.id) + '\t' + stateWord(item.state) + '\t'
            + terminalText(item.name) + '\t' + terminalText(item.command) + '\t'
            + terminalText(item.file) + '\n';
    const int status = answer(lines);
    for (const QByteArray &folder : list.unreadableFolders)
        std::fprintf(stderr, "tempoly: cannot read the autostart folder %s\n",
            terminalText(folder).constData());
    return list.unreadableFolders.isEmpty() ? status : 2;
}

int takeLogin(int argc, char *argv[], const QByteArrayList &ids)
{
    QCoreApplication core(argc, argv);
    installTranslators();
    try {
        TakeOptions options;
        options.ids = ids;
        takeLoginItems(chooseTaskFolder(folderLayout).made(), options);
    } catch (const Error &error) {
        std::fprintf(stderr, "tempoly: %s\n", error.text().toLocal8Bit().constData());
        bool taken = false;
        try {
            taken = loginItemsTaken();
        } catch (const Error &) {
            // What stopped the take stops this look as well, and was said above.
        }
        if (taken)
            std::fprintf(
                stderr, "tempoly --restore-login-items gives back what was taken so far.\n");
        return 2;
    }
    return 0;
}

int restoreLogin(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    installTranslators();
    try {
        const LoginItemsOutcome outcome = restoreLoginItems();
        for (const QString &line : outcome.leftAlone)
            std::fprintf(stderr, "tempoly: %s\n", line.toLocal8Bit().constData());
        return outcome.leftAlone.isEmpty() ? 0 : 1;
    } catch (const Error &error) {
        std::fprintf(stderr, "tempoly: %s\n", error.text().toLocal8Bit().constData());
        return 2;
    }
}

// Brings the window to the front: shown, no longer minimised, raised and active.
void bringToFront(QWidget &window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

// Runs the program with its window until the window closes. The end of the session (SIGTERM,
// or the quit that the session manager asks for when the session ends), a hang-up or Ctrl+C
// closes the window as its close box does: the editor keeps its text and its options, a task
// file's run stops, and the program ends. A signal's end shows no box: a save that fails leaves
// the text in its recovery copy.
// A logout first asks the editor to save (commitDataRequest), and may yet be cancelled by another
// program: the window stays until the session really ends. A box about a failed save is shown
// only where the session manager allows it, and then the logout is cancelled.
int exec(QMainWindow &window, bool show)
{
    auto *editor = qobject_cast<EditorWindow *>(&window);
    // The editor gives up its boxes then: nobody is there to answer them.
    const auto end = [&window, editor] {
        if (editor)
            editor->endSession();
        else
            window.close();
    };
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &window, end);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, end);
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, &window,
        [editor](QSessionManager &manager) {
            if (!editor)
                return;
            bool interacting = false;
            const bool goesOn = editor->commitSession(
                [&] { return interacting = manager.allowsErrorInteraction(); });
            if (!goesOn)
                manager.cancel();
            if (interacting)
                manager.release();
        },
        Qt::DirectConnection);
    if (show)
        window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // The terminal's questions are answered before any window system is reached: they need
    // no display.
    const CommandLine commandLine = parseCommandLine(argc, argv);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        return answer(helpText());
    case CommandLine::Action::Check:
        return checkTask(commandLine.arguments.value(0));
    case CommandLine::Action::LoginItems:
        return listLogin();
    case CommandLine::Action::TakeLoginItems:
        return takeLogin(argc, argv, commandLine.arguments);
    case CommandLine::Action::RestoreLoginItems:
        return restoreLogin(argc, argv);
    case CommandLine::Action::Version:
        return answer("Tempoly " TEMPOLY_VERSION "\n");
    case CommandLine::Action::Error:
        std::fprintf(stderr, "tempoly: %s\nTry 'tempoly --help' for more information.\n",
            commandLine.error.toLocal8Bit().constData());
        return 2;
    case CommandLine::Action::Start:
        break;
    }
    // Without its display Qt aborts with a core dump; the user learns what is missing instead.
    const QByteArrayList missing = WindowSystem::missingDisplay(
        QProcessEnvironment::systemEnvironment(), QList<QByteArray>(argv, argv + argc));
    if (!missing.isEmpty()) {
        const QByteArray what = missing.size() == 1
            ? missing[0] + " is not set"
            : "neither " + missing.join(" nor ") + " is set";
        std::fprintf(stderr, "tempoly: no display to open a window on: %s\n", what.constData());
        return 1;
    }
    // Before Qt chooses the window system: in a Wayland session, X11 where XWayland is there.
    WindowSystem::choosePlatform(argc, argv);
    QApplication app(argc, argv);
    WindowSystem::restoreEnvironment();
    QApplication::setApplicationName(QStringLiteral("Tempoly"));
    // The menu entry's id (tempoly.desktop), by which a desktop finds a window's entry: it is a
    // Wayland window's app id, whatever the executable is called. On X11 the window's WM_CLASS,
    // "tempoly", "Tempoly", does that.
    QGuiApplication::setDesktopFileName(QStringLiteral("tempoly"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    installTranslators();

    const QByteArrayList &arguments = commandLine.arguments;
    // The editor's folder is there from its first start, and is named by the folder that is
    // there: two starts that spell it differently meet at one guard and one set of copies.
    const SystemServices system(arguments.isEmpty() ? chooseTaskFolder(folderLayout).made()
                                                    : chooseTaskFolder(folderLayout));
    if (!arguments.isEmpty()) {
        // A task file's run.
        RunWindow window(arguments.constFirst(), system.services());
        if (!window.start())
            return window.exitStatus();
        const int status = exec(window, window.showsWindow());
        return status != 0 ? status : window.exitStatus();
    }

    // One editor per task folder: two would each write their own text and options over the
    // other's when they close. A start beside a running editor brings that one to the front
    // instead. Runs of task files go on beside it and beside each other.
    // Where that cannot be made sure of, the editor opens all the same and says so: a guard
    // that another user can refuse must not keep the user from their tasks.
    SingleInstance editor(system.taskFolder().path());
    try {
        if (!editor.claim())
            return 0;
    } catch (const Error &error) {
        std::fprintf(stderr, "%s; the editor opens without that guard\n", error.what());
    }
    EditorWindow window(system.services());
    QObject::connect(&editor, &SingleInstance::activationRequested, &window,
        [&window] { bringToFront(window); });
    return exec(window, true);
}
