// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

// The test command (tools/test.sh) with every command it starts replaced by a shim that records
// its arguments and fails when told to: whichever stage fails, the command must fail, name that
// stage, and still run the stages that do not depend on it.
class TestTestScript : public QObject
{
    Q_OBJECT

    QString m_tree; // a copy of the script, with a shim for the format check beside it
    // Holds the shims for cmake and ctest, and for clang++ in the rows that want it; it comes
    // first on the script's PATH, so each of these calls reaches a shim.
    QString m_shims;
    QString m_tools; // the few ordinary commands the script uses, and nothing else
    // Each shim appends its own call here, and the test reads it to learn which presets were
    // tested.
    QString m_log;

    // The shim logs its name and arguments, for example "cmake --preset asan", and exits with
    // status 3 only when that line begins with SHIM_FAIL. "cmake --preset asan" thus fails
    // configure asan but not "cmake --build --preset asan". An empty SHIM_FAIL fails nothing.
    static void writeShim(const QString &path)
    {
        writeBytes(QFile::encodeName(path),
            "#!/bin/bash\n"
            "line=\"$(basename \"$0\") $*\"\n"
            "echo \"$line\" >>\"$SHIM_LOG\"\n"
            "if [ -n \"${SHIM_FAIL-}\" ] && [[ $line == \"$SHIM_FAIL\"* ]]; then exit 3; fi\n",
            0755);
    }

private slots:
    // The script is copied into a tree of its own so that the format-check shim sits beside it in
    // tools/. The few real commands it needs are linked into m_tools, and PATH later holds only
    // m_shims and m_tools.
    void initTestCase()
    {
        const QString root = QFile::decodeName(scratchFolder());
        m_tree = root + QStringLiteral("tree");
        m_shims = root + QStringLiteral("shims");
        m_tools = root + QStringLiteral("tools");
        m_log = root + QStringLiteral("commands.log");
        QVERIFY(QDir().mkpath(m_tree + QStringLiteral("/tools")));
        QVERIFY(QDir().mkpath(m_shims));
        QVERIFY(QDir().mkpath(m_tools));
        const QString script = qEnvironmentVariable("TEMPOLY_SOURCE_DIR") + "/tools/test.sh";
        QVERIFY2(
            QFile::copy(script, m_tree + QStringLiteral("/tools/test.sh")), qPrintable(script));
        writeShim(m_tree + QStringLiteral("/tools/format-check.sh"));
        for (const char *name : { "cmake", "ctest" })
            writeShim(m_shims + '/' + QLatin1String(name));
        // A command that cannot be found fails the whole case and names that command.
        for (const char *name : { "basename", "cat", "dirname", "mktemp", "nproc", "rm" }) {
            const QString found = QStandardPaths::findExecutable(QLatin1String(name));
            QVERIFY2(!found.isEmpty(), name);
            QVERIFY(QFile::link(found, m_tools + '/' + QLatin1String(name)));
        }
    }

    // The log and the clang++ shim are removed before each row, so a row without clang does not
    // see the previous row's shim and the log holds only this row's calls.
    void init()
    {
        QFile::remove(m_log);
        QFile::remove(m_shims + QStringLiteral("/clang++"));
    }

    void stageFailureFailsTheCommand_data()
    {
        QTest::addColumn<bool>("clang");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QStringList>("stillRun");

        // stillRun names the presets whose ctest must still run. A failing configure or build of
        // one preset leaves the other two tested, while a failing test stage leaves all three
        // tested.
        const QStringList all = { "default", "asan", "fuzz" };
        QTest::newRow("format") << true << "format-check.sh"
                                << "format" << all;
        QTest::newRow("configure default") << true << "cmake --preset default"
                                           << "configure default" << QStringList { "asan", "fuzz" };
        QTest::newRow("build default") << true << "cmake --build --preset default"
                                       << "build default" << QStringList { "asan", "fuzz" };
        QTest::newRow("test default") << true << "ctest --preset default"
                                      << "test default" << all;
        QTest::newRow("configure asan") << true << "cmake --preset asan"
                                        << "configure asan" << QStringList { "default", "fuzz" };
        QTest::newRow("build asan") << true << "cmake --build --preset asan"
                                    << "build asan" << QStringList { "default", "fuzz" };
        QTest::newRow("test asan") << true << "ctest --preset asan"
                                   << "test asan" << all;
        QTest::newRow("configure fuzz") << true << "cmake --preset fuzz"
                                        << "configure fuzz" << QStringList { "default", "asan" };
        QTest::newRow("build fuzz") << true << "cmake --build --preset fuzz"
                                    << "build fuzz" << QStringList { "default", "asan" };
        QTest::newRow("test fuzz") << true << "ctest --preset fuzz"
                                   << "test fuzz" << all;
        // Without clang++ on PATH the fuzz preset is never tested, so these rows list only default
        // and asan.
        QTest::newRow("no clang: test default")
            << false << "ctest --preset default"
            << "test default" << QStringList { "default", "asan" };
        QTest::newRow("no clang: configure asan") << false << "cmake --preset asan"
                                                  << "configure asan" << QStringList { "default" };
        QTest::newRow("no clang: build asan") << false << "cmake --build --preset asan"
                                              << "build asan" << QStringList { "default" };
        QTest::newRow("no clang: test asan") << false << "ctest --preset asan"
                                             << "test asan" << QStringList { "default", "asan" };
        // An empty failing string makes no shim fail, so the command must pass.
        QTest::newRow("nothing fails") << true << QString() << QString() << all;
        QTest::newRow("no clang: nothing fails")
            << false << QString() << QString() << QStringList { "default", "asan" };
    }

    void stageFailureFailsTheCommand()
    {
        QFETCH(bool, clang);
        QFETCH(QString, failing);
        QFETCH(QString, stage);
        QFETCH(QStringList, stillRun);
        if (clang)
            writeShim(m_shims + QStringLiteral("/clang++"));

        // The environment starts empty, so the script sees only PATH, SHIM_LOG and SHIM_FAIL, and
        // nothing from the caller.
        QProcess script;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), m_shims + ':' + m_tools);
        environment.insert(QStringLiteral("SHIM_LOG"), m_log);
        environment.insert(QStringLiteral("SHIM_FAIL"), failing);
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("/bin/bash"), { m_tree + QStringLiteral("/tools/test.sh") });
        QVERIFY(script.waitForFinished(30'000));
        const QString output = QString::fromUtf8(script.readAll());
        // Trimming drops the final newline, so the last element is the script's closing line.
        const QStringList lines = output.trimmed().split('\n');

        if (stage.isEmpty()) {
            QCOMPARE(script.exitCode(), 0);
            QVERIFY2(
                lines.last().startsWith(QStringLiteral("== all tests passed")), qPrintable(output));
        } else {
            QVERIFY2(script.exitCode() != 0, qPrintable(output));
            // The closing line must name exactly the failed stage, for example "== FAILED after 12
            // s: build asan". The stage text is escaped so that it matches as written.
            const QRegularExpression named(QStringLiteral("^== FAILED after \\d+ s: %1$")
                                               .arg(QRegularExpression::escape(stage)));
            QVERIFY2(named.match(lines.last()).hasMatch(), qPrintable(output));
            // The stage's own report must carry the shim's exit status 3, which shows the script
            // passes on the status it got.
            QVERIFY2(output.contains(QStringLiteral("== %1: FAILED with status 3").arg(stage)),
                qPrintable(output));
        }
        const QByteArray commands = readBytes(m_log);
        for (const QString &preset : std::as_const(stillRun))
            QVERIFY2(commands.contains("ctest --preset " + preset.toUtf8()),
                qPrintable(preset + QStringLiteral(" was not tested:\n") + output));
        // fuzz's ctest must appear in the log exactly when the row expects it. The no-clang rows
        // thus prove that fuzz did not run at all, not only that it was allowed to.
        QCOMPARE(commands.contains("ctest --preset fuzz"), stillRun.contains("fuzz"));
    }
};

QTEST_GUILESS_MAIN(TestTestScript)
#include "tst_testscript.moc"
