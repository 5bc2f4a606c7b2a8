#include "app/Unit1.h"
#include "app/application.h"
#include "app/systemservices.h"
#include "platform/filesystem.h"
#include "platform/singleinstance.h"
#include "platform/terminationsignals.h"
#include "platform/windowsystem.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QSessionManager>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {

// "--help" and "--version" as the only argument answer on standard output, before any window
// system is reached; any other argument, "./--help" included, is a task file. Answers whether
// it answered.
bool answerOnTerminal(int argc, char *argv[])
{
    if (argc != 2)
        return false;
    QByteArray text;
    if (std::strcmp(argv[1], "--version") == 0) {
        text = "Tempoly " TEMPOLY_VERSION "\n";
    } else if (std::strcmp(argv[1], "--help") == 0) {
        // The folder's bytes as they are: the name may be in any encoding.
        text = "Tempoly starts a series of programs, documents and web pages one after another,\n"
               "each after a delay of its own.\n"
               "\n"
               "Usage: tempoly [TASK-FILE]\n"
               "\n"
               "Without an argument it opens the task editor. With the path of a task file\n"
               "(\"*.lst\": line pairs of a delay in seconds and a target) it runs that task and\n"
               "ends after its last item. A task file called --help or --version is given as\n"
               "./--help or ./--version.\n"
               "\n"
               "The tasks and the settings file Tempoly.ini live in the program's folder:\n  "
            + FileSystem::programFolder()
            + "\n"
              "\n"
              "  --help     show this text\n"
              "  --version  show the program's name and version\n";
    } else {
        return false;
    }
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return true;
}

// Brings the window to the front: shown, no longer minimised, raised and active.
void bringToFront(QWidget &window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int main(int argc, char *argv[])
{
    if (answerOnTerminal(argc, argv))
        return 0;
    // Before Qt chooses the window system: in a Wayland session, X11 where XWayland is there.
    WindowSystem::choosePlatform(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tempoly"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    Application.onTerminate = [] {
        // Queued, so that it also ends a loop that has not started yet.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };

    // The interface is Chinese whatever the user's locale, the standard buttons included.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    const SystemServices system;
    // The arguments as given, less the ones Qt took for itself: a path is a file name's bytes,
    // which QApplication::arguments() would decode, losing a name in a legacy code page.
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));

    // One editor per task folder: two would each write their own text and options over the
    // other's when they close. A start beside a running editor brings that one to the front
    // instead. Runs of task files go on beside it and beside each other.
    SingleInstance editor(system.taskFolder().path());
    if (!TForm1::commandLineMode(arguments) && !editor.claim())
        return 0;

    TForm1 form(arguments, system.services());
    if (Application.Terminated())
        return 0;
    // The end of the session (SIGTERM or the session manager's request), a hang-up or Ctrl+C
    // closes the window as its close box does: the editor keeps its text and its options, a
    // task file's run stops, and the program ends. A close that a failed save refused asks the
    // session manager to wait.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &form, &QWidget::close);
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &form,
        [&form](QSessionManager &manager) {
            if (!form.close())
                manager.cancel();
        },
        Qt::DirectConnection);
    QObject::connect(
        &editor, &SingleInstance::activationRequested, &form, [&form] { bringToFront(form); });
    if (form.showsWindow())
        form.show();
    return QApplication::exec();
}
