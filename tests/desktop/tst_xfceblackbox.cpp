// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop.h"
#include "support/launchlog.h"
#include "support/need.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>

// The built program under Xfce's opener: there xdg-open hands what it is given to exo-open,
// which shows an error box of its own for anything that is neither a file nor a URI, and which
// launches every desktop entry it is given. A run of targets that name nothing must show no
// window but the program's own, and a desktop entry the user does not trust must not run.
class TestXfceBlackBox : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_program; // the executable, copied into a program folder of its own
    LaunchLog m_log { m_dir.path() };
    Openbox m_windowManager;
    X11Display m_x11 { QProcessEnvironment::systemEnvironment() };
    // Every process started here carries it in its environment, and so does everything they
    // start: the openers, and the boxes they show.
    QByteArray m_mark = "TEMPOLY_XFCE_RUN=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

    QProcessEnvironment xfceEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XFCE"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const qsizetype equals = m_mark.indexOf('=');
        env.insert(
            QString::fromLatin1(m_mark.left(equals)), QString::fromLatin1(m_mark.mid(equals + 1)));
        return env;
    }

    // The live processes that carry the mark.
    QList<qint64> markedProcesses() const
    {
        QList<qint64> pids;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            if (!isPid)
                continue;
            QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!environment.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray state = stat.readAll();
            const bool zombie = state.mid(state.lastIndexOf(')') + 2, 1) == "Z";
            if (!zombie && ('\0' + environment.readAll()).contains('\0' + m_mark + '\0'))
                pids.append(pid);
        }
        return pids;
    }

    // Watches the screen until no marked process is left or a window that is not own's (the
    // process pid) has come up beside those already there; answers the names of such windows.
    QStringList foreignWindowsUntilAllEnded(qint64 own, const QList<quint32> &before)
    {
        QStringList foreign;
        const QSet<quint32> known(before.begin(), before.end());
        const QDeadlineTimer deadline(30'000);
        while (foreign.isEmpty() && !deadline.hasExpired()) {
            const bool ended = markedProcesses().isEmpty();
            for (const quint32 window : m_x11.stacking()) {
                const qint64 pid = known.contains(window) ? -1 : m_x11.windowPid(window);
                // A window that says no pid may be one on its way out (ours, as the program
                // ends): only one that is still there at a second look counts.
                if (pid == 0 && !m_x11.stacking().contains(window))
                    continue;
                if (pid >= 0 && pid != own)
                    foreign.append(QString::fromUtf8(m_x11.tool(QStringLiteral("xprop"),
                        { QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_NAME"),
                            QStringLiteral("WM_CLASS") })));
            }
            // A look after the last process ended, so that no window shown at its end is missed.
            if (ended)
                break;
            QTest::qWait(100);
        }
        return foreign;
    }

    // Ends what the test started and left running: a box that waits for its button.
    void endMarkedProcesses()
    {
        for (const qint64 pid : markedProcesses())
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(markedProcesses().isEmpty(), 10'000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TEMPOLY_NEED(
            !qEnvironmentVariableIsEmpty("DISPLAY"), "needs a display: run under xvfb-run");
        TEMPOLY_NEED(haveTools({ QStringLiteral("openbox"), QStringLiteral("xprop"),
                         QStringLiteral("xdg-open"), QStringLiteral("exo-open") }),
            "needs openbox, x11-utils, xdg-utils and exo-utils");
        QVERIFY(m_windowManager.start(m_x11));
        const QString built = qEnvironmentVariable("TEMPOLY_EXE");
        QVERIFY2(QFile::exists(built), "TEMPOLY_EXE names no program");
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("program folder")));
        m_program = m_dir.filePath(QStringLiteral("program folder/tempoly"));
        QVERIFY(QFile::copy(built, m_program));
    }

    void cleanup()
    {
        endMarkedProcesses();
        m_log.clear();
        QDir(m_dir.filePath(QStringLiteral("records"))).removeRecursively();
    }

    // A downloaded desktop entry (no execute bit, outside the menus' folders) whose command would
    // record "untrusted-ran", and a text editor that records the file it opens, made the default
    // for plain text in the user's own folders. Answers the environment they are found in.
    QProcessEnvironment untrustedEntrySetUp(QByteArray &entry)
    {
        QDir folder(m_dir.path());
        for (const char *path : { "xdg/data/applications", "xdg/config", "downloads", "records" })
            if (!folder.mkpath(QLatin1String(path)))
                qFatal("cannot create %s", path);
        const QByteArray recorder = qgetenv("TEMPOLY_ARGV_RECORDER");
        if (recorder.isEmpty())
            qFatal("TEMPOLY_ARGV_RECORDER names no program");
        const auto write = [this](const char *path, const QByteArray &bytes) {
            QFile file(m_dir.filePath(QLatin1String(path)));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write %s", path);
        };
        write("xdg/data/applications/tempoly-test-editor.desktop",
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + recorder + " %f\n");
        write("xdg/config/mimeapps.list",
            "[Default Applications]\ntext/plain=tempoly-test-editor.desktop\n");
        write("downloads/untrusted.desktop",
            "[Desktop Entry]\nType=Application\nName=Untrusted\nExec=" + recorder
                + " untrusted-ran\n");
        entry = QFile::encodeName(m_dir.filePath(QStringLiteral("downloads/untrusted.desktop")));
        QProcessEnvironment env = xfceEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("xdg/data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("xdg/config")));
        env.insert(QStringLiteral("TEMPOLY_STUB_LOG"), m_dir.filePath(QStringLiteral("records")));
        return env;
    }

    // What the argument recorder wrote, one record a start: its arguments, NUL-separated.
    QList<QByteArray> records() const
    {
        QList<QByteArray> list;
        const QDir folder(m_dir.filePath(QStringLiteral("records")));
        for (const QString &name :
            folder.entryList({ QStringLiteral("[0-9]*[0-9]") }, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                list.append(file.readAll());
        }
        return list;
    }

    // What the program must never do, done by the opener: it runs an entry it is given, trusted
    // or not.
    void theOpenerRunsAnUntrustedEntry()
    {
        QByteArray entry;
        const QProcessEnvironment env = untrustedEntrySetUp(entry);
        QProcess xdgOpen;
        xdgOpen.setProcessEnvironment(env);
        xdgOpen.start(QStringLiteral("xdg-open"), { QFile::decodeName(entry) });
        QVERIFY(xdgOpen.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(
            records(), QList<QByteArray> { QByteArray("elf\0untrusted-ran\0", 18) }, 30'000);
        xdgOpen.waitForFinished();
    }

    void untrustedEntriesOpenInTheTextEditor()
    {
        QByteArray entry;
        const QProcessEnvironment env = untrustedEntrySetUp(entry);
        const QString stub = m_log.stub(QStringLiteral("reached"));
        const QString taskPath = m_dir.filePath(QStringLiteral("untrusted entry.lst"));
        QFile task(taskPath);
        QVERIFY(task.open(QIODevice::WriteOnly));
        task.write("0\r\n" + entry + "\r\n0\r\n" + QFile::encodeName(stub) + "\r\n");
        task.close();

        QProcess tempoly;
        tempoly.setProcessEnvironment(env);
        tempoly.start(m_program, { taskPath });
        QVERIFY(tempoly.waitForStarted());
        QVERIFY(tempoly.waitForFinished(30'000));
        QCOMPARE(tempoly.exitCode(), 0);
        QTRY_COMPARE(m_log.names(), QStringList { QStringLiteral("reached") });
        QTRY_VERIFY_WITH_TIMEOUT(markedProcesses().isEmpty(), 30'000);
        QCOMPARE(records(), QList<QByteArray> { "elf" + QByteArray(1, '\0') + entry + '\0' });
    }

    // What the program must never bring about, seen by the same look: the opener's box for a
    // name of nothing.
    void theOpenerShowsABoxForANameOfNothing()
    {
        const QList<quint32> before = m_x11.stacking();
        QProcess xdgOpen;
        xdgOpen.setProcessEnvironment(xfceEnvironment());
        xdgOpen.start(QStringLiteral("xdg-open"), { QStringLiteral("rem /usr/bin/xterm") });
        QVERIFY(xdgOpen.waitForStarted());
        QVERIFY(!foreignWindowsUntilAllEnded(-1, before).isEmpty());
        endMarkedProcesses();
        xdgOpen.waitForFinished();
    }

    void namesOfNothingShowNothing()
    {
        const QString stub = m_log.stub(QStringLiteral("reached"));
        const QString taskPath = m_dir.filePath(QStringLiteral("names of nothing.lst"));
        QFile task(taskPath);
        QVERIFY(task.open(QIODevice::WriteOnly));
        task.write("0\r\nrem /usr/bin/xterm\r\n0\r\nC:\\Tools\\app.exe\r\n0\r\n"
            + QFile::encodeName(m_dir.filePath(QStringLiteral("missing.txt"))) + "\r\n0\r\n"
            + QFile::encodeName(stub) + "\r\n");
        task.close();

        const QList<quint32> before = m_x11.stacking();
        QProcess tempoly;
        tempoly.setProcessEnvironment(xfceEnvironment());
        tempoly.start(m_program, { taskPath });
        QVERIFY(tempoly.waitForStarted());
        const QStringList foreign = foreignWindowsUntilAllEnded(tempoly.processId(), before);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1Char('\n'))));
        QVERIFY(markedProcesses().isEmpty());
        QVERIFY(tempoly.state() == QProcess::NotRunning || tempoly.waitForFinished());
        QCOMPARE(tempoly.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tempoly.exitCode(), 0);
        // The run got through to its last item.
        QTRY_COMPARE(m_log.names(), QStringList { QStringLiteral("reached") });
    }
};

QTEST_GUILESS_MAIN(TestXfceBlackBox)
#include "tst_xfceblackbox.moc"
