// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTest>

// The test runner (run-test.sh) started from a developer's desktop session: every variable that
// names a folder points at a folder of the caller's holding a marker file, and the others name
// the caller's desktop, display, bus and browser. No test may see any of it, and the tests that
// write copies, settings and file types must leave every marker folder as it was.
class TestTestEnvironment : public QObject
{
    Q_OBJECT

    // Every value of the caller's holds it, so that one search finds any that got through.
    static constexpr char token[] = "caller-of-run-test";
    QString m_caller;

    static QStringList folderVariables()
    {
        return { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
            "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "TMPDIR" };
    }

    QProcessEnvironment callerEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : folderVariables())
            environment.insert(variable, m_caller + '/' + variable);
        const QString browser = m_caller + QStringLiteral("/browser");
        const QMap<QString, QString> session = {
            { "BROWSER", browser },
            { "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_caller + "/bus" },
            { "DISPLAY", ":4242" },
            { "XAUTHORITY", m_caller + "/Xauthority" },
            { "WAYLAND_DISPLAY", "wayland-" + QLatin1String(token) },
            { "XDG_CURRENT_DESKTOP", "KDE:" + QLatin1String(token) },
            { "XDG_SESSION_TYPE", "wayland" },
            { "XDG_SESSION_DESKTOP", token },
            { "DESKTOP_SESSION", token },
            { "KDE_FULL_SESSION", "true" },
            { "KDE_SESSION_VERSION", "5" },
            { "GNOME_DESKTOP_SESSION_ID", token },
            { "SESSION_MANAGER", token },
            { "QT_QPA_PLATFORMTHEME", token },
            { "QT_SCALE_FACTOR", "3" },
            { "QT_IM_MODULE", token },
            { "LANGUAGE", "de:" + QLatin1String(token) },
            { "LC_MESSAGES", "de_DE.UTF-8" },
        };
        for (auto it = session.begin(); it != session.end(); ++it)
            environment.insert(it.key(), it.value());
        return environment;
    }

    // Every file below the caller's folders with its bytes.
    QMap<QString, QByteArray> callerFiles() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(m_caller,
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, it.fileInfo().isDir() ? QByteArray("<folder>") : readBytes(path));
        }
        return files;
    }

    // Runs a program through the test runner with the caller's environment; answers its output.
    QByteArray runTest(const QString &program, const QStringList &arguments = {})
    {
        QProcess runner;
        runner.setProcessEnvironment(callerEnvironment());
        runner.setProcessChannelMode(QProcess::MergedChannels);
        runner.start(qEnvironmentVariable("TEMPOLY_SOURCE_DIR") + "/tests/run-test.sh",
            QStringList { program } + arguments);
        if (!runner.waitForFinished(120'000))
            qFatal("%s did not end", qPrintable(program));
        const QByteArray output = runner.readAll();
        if (runner.exitStatus() != QProcess::NormalExit || runner.exitCode() != 0)
            qWarning("%s", output.constData());
        return runner.exitCode() == 0 ? output : QByteArray();
    }

private slots:
    void initTestCase()
    {
        m_caller = QFile::decodeName(scratchFolder()) + QLatin1String(token);
        for (const QString &variable : folderVariables()) {
            QVERIFY(QDir().mkpath(m_caller + '/' + variable));
            writeBytes(m_caller + '/' + variable + "/marker", variable.toUtf8());
        }
        // A browser that would leave a file of its own beside it.
        writeBytes(QFile::encodeName(m_caller + "/browser"), "#!/bin/sh\ntouch \"$0.ran\"\n", 0755);
    }

    void noValueOfTheCallerReachesTheTest()
    {
        const QByteArray environment = runTest(QStringLiteral("/usr/bin/env"));
        QVERIFY(!environment.isEmpty());
        for (const QByteArray &line : environment.split('\n'))
            QVERIFY2(!line.contains(token) && !line.contains(":4242")
                    && !line.startsWith("LANGUAGE=") && !line.startsWith("LC_MESSAGES=")
                    && !line.startsWith("QT_SCALE_FACTOR=") && !line.startsWith("KDE_"),
                line.constData());
        const QByteArray tmp
            = environment.mid(environment.indexOf("TEMPOLY_TEST_TMP=") + 17).split('\n').first();
        QVERIFY(tmp.startsWith("/tmp/tempoly-test."));
        for (const QString &variable : folderVariables()) {
            if (variable == QLatin1String("TMPDIR") || variable.endsWith(QLatin1String("DIRS")))
                continue; // unset, or the system's own folders, which the tests only read
            QVERIFY2(environment.contains('\n' + variable.toUtf8() + '=' + tmp + '/'),
                qPrintable(variable));
        }
    }

    // The tests that write recovery copies, settings, file types and a desktop's associations.
    void writingTestsLeaveTheCallersFilesAlone_data()
    {
        QTest::addColumn<QString>("test");
        QTest::newRow("recovery copies") << "tst_recovery";
        QTest::newRow("the editor") << "tst_editor";
        QTest::newRow("file types and associations") << "tst_filetype";
    }

    void writingTestsLeaveTheCallersFilesAlone()
    {
        QFETCH(QString, test);
        const QMap<QString, QByteArray> before = callerFiles();
        QCOMPARE(before.size(), folderVariables().size() * 2 + 1);
        QVERIFY(!runTest(qEnvironmentVariable("TEMPOLY_BUILD_DIR") + "/tests/" + test).isEmpty());
        const QMap<QString, QByteArray> after = callerFiles();
        QCOMPARE(after.keys(), before.keys());
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(TestTestEnvironment)
#include "tst_testenvironment.moc"
