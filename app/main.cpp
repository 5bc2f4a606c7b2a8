#include "app/Unit1.h"
#include "app/application.h"
#include "app/systemservices.h"
#include "platform/windowsystem.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QTranslator>

int main(int argc, char *argv[])
{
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
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    TForm1 form(arguments, system.services());
    if (Application.Terminated())
        return 0;
    if (form.showsWindow())
        form.show();
    return QApplication::exec();
}
