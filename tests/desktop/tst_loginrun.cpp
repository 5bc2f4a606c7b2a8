// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The login items taken into a task, run as Tempoly's login entry runs it, on a display, and
// given back: each entry starts as the session would have started it, one after another. The
// autostart folders are the test's own (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_CURRENT_DESKTOP
// pinned).

#include "support/launchlog.h"
#include "support/need.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestLoginRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_log is built from m_dir's path, so m_dir must stay declared above it: members are
    // initialised in declaration order.
    LaunchLog m_log { m_dir.path() };

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Starts from the system environment so DISPLAY and the rest carry through, then points HOME
    // and every XDG folder the program reads or writes into the temporary folder; the xcb platform
    // is why the test needs an X server.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_CONFIG_DIRS", path("system"));
        env.insert("XDG_CURRENT_DESKTOP", "KDE");
        env.insert("XDG_STATE_HOME", path("state"));
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }

    // Answers the program's exit code, or -1 if it crashed or ran past 60 s; a program that ran
    // too long is killed and waited for first, so no process outlives the test.
    int tempoly(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(path("program/tempoly"), arguments);
        if (!process.waitForFinished(60'000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A file that cannot be opened reads as "<missing>", so the checks at the end can compare a
    // removed file like any other value.
    QByteArray read(const QString &relative)
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // A failed QVERIFY here returns only from this helper; the calling test goes on, already
    // marked failed.
    void write(const QString &relative, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private slots:
    void startsTheTakenItemsOneAfterAnother()
    {
        TEMPOLY_NEED(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server");
        TEMPOLY_NEED(
            !QStandardPaths::findExecutable("gio").isEmpty(), "needs gio (libglib2.0-bin)");
        QVERIFY(QDir().mkpath(path("program")));
        // The copy gives the program a path inside the test's folder, and the login entry's
        // command is checked against that path below.
        QVERIFY(QFile::copy(qEnvironmentVariable("TEMPOLY_EXE"), path("program/tempoly")));
        const QByteArray a = QFile::encodeName(m_log.stub("a"));
        const QByteArray b = QFile::encodeName(m_log.stub("b"));
        const QByteArray c = QFile::encodeName(m_log.stub("c"));
        const QByteArray head = "[Desktop Entry]\nType=Application\n";
        write("config/autostart/a.desktop", head + "Name=A\nExec=" + a + "\n");
        write("config/autostart/b.desktop", head + "Name=B\nExec=" + b + " %U\n");
        // c sits only in the system folder and a and b in the user's, and b's command carries a %U
        // field code, so the run covers both folders and a field code.
        write("system/autostart/c.desktop", head + "Name=C\nExec=" + c + "\n");
        const QByteArray before = read("config/autostart/a.desktop");

        // The items are named in the order c, a, b, and the launches are checked in that same
        // order below.
        QCOMPARE(tempoly({ "--take-login-items", "c.desktop", "a.desktop", "b.desktop" }), 0);
        // The login entry's own command, with the task's waits of 10 and 5 s made 1 s each.
        const QByteArray entry = read("config/autostart/tempoly-login.desktop");
        // Takes the text after the first "Exec=" up to its line end, which must split on spaces
        // into exactly the program and the task file.
        const QByteArray exec = entry.mid(entry.indexOf("Exec=") + 5).split('\n').value(0);
        const QList<QByteArray> words = exec.split(' ');
        QCOMPARE(words.size(), 2);
        QCOMPARE(words[0], QFile::encodeName(path("program/tempoly")));
        QFile task(QFile::decodeName(words[1]));
        QVERIFY(task.open(QIODevice::ReadOnly));
        QByteArray items = task.readAll();
        task.close();
        // The task's lines end in CRLF and its first line is the 10 s wait; with both waits at 1
        // s, the whole run fits in the 20 s wait below.
        QVERIFY(items.startsWith("10\r\n"));
        items.replace("10\r\n", "1\r\n").replace("\r\n5\r\n", "\r\n1\r\n");
        QVERIFY(task.open(QIODevice::WriteOnly | QIODevice::Truncate));
        task.write(items);
        task.close();

        QCOMPARE(tempoly({ QFile::decodeName(words[1]) }), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_log.launches().size(), 3, 20'000);
        const QList<LaunchLog::Launch> launches = m_log.launches();
        QCOMPARE(launches[0].name, QStringLiteral("c"));
        QCOMPARE(launches[1].name, QStringLiteral("a"));
        QCOMPARE(launches[2].name, QStringLiteral("b"));
        // One after another, a second apart (the stubs' clock reads to 10 ms).
        QVERIFY(launches[1].atMs - launches[0].atMs >= 900);
        QVERIFY(launches[2].atMs - launches[1].atMs >= 900);

        QCOMPARE(tempoly({ "--restore-login-items" }), 0);
        QCOMPARE(read("config/autostart/a.desktop"), before);
        // Giving the items back leaves no copy of the system-folder entry among the user's items.
        QCOMPARE(read("config/autostart/c.desktop"), QByteArray("<missing>"));
        QCOMPARE(read("config/autostart/tempoly-login.desktop"), QByteArray("<missing>"));
    }
};

// The test itself needs no QGuiApplication; only the program it starts uses the display.
QTEST_GUILESS_MAIN(TestLoginRun)
#include "tst_loginrun.moc"
