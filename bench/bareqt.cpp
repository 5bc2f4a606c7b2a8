// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reference for start-up, waiting and memory: the least a Qt Widgets program does for the
// same job. It shows a window, starts PROGRAM (detached, as Tempoly launches) DELAY_MS after
// start-up and ends. "-" as PROGRAM starts nothing: the program just waits out the delay. With
// TEXT the window shows it in a label, so that a font is loaded as for any window with text.
//   bench_bareqt PROGRAM [DELAY_MS [TEXT]]
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <spawn.h>

extern char **environ;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QByteArray program = argv[1];
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 10;

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(222, 20);
    if (argc > 3) {
        auto *label = new QLabel(QString::fromUtf8(argv[3]), &window);
        label->adjustSize();
    }
    window.show();

    QTimer::singleShot(delayMs, Qt::PreciseTimer, &app, [&] {
        if (program != "-") {
            posix_spawnattr_t attributes;
            posix_spawnattr_init(&attributes);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
            char *childArgv[] = { const_cast<char *>(program.constData()), nullptr };
            pid_t pid = 0;
            posix_spawn(&pid, program.constData(), nullptr, &attributes, childArgv, environ);
            posix_spawnattr_destroy(&attributes);
        }
        QCoreApplication::quit();
    });
    // Our child is left to init once we end.
    std::signal(SIGCHLD, SIG_IGN);
    return QApplication::exec();
}
