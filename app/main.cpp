#include "app/Unit1.h"
#include "app/application.h"
#include "app/dialogs.h"
#include "platform/shell.h"
#include "platform/timer.h"
#include "runner/launcher.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QTranslator>

int main(int argc, char *argv[])
{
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

    QtDialogs dialogs;
    ShellLauncher launcher;
    SystemTimer timer1;
    SystemTimer timer2;
    FormServices services;
    services.dialogs = &dialogs;
    services.launcher = &launcher;
    services.openLink = [](const QByteArray &link) { Shell::openDefault(link); };
    services.timer1 = &timer1;
    services.timer2 = &timer2;

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    TForm1 form(arguments, services);
    if (Application.Terminated())
        return 0;
    if (form.showsWindow())
        form.show();
    return QApplication::exec();
}
