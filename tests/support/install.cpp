// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

void installBuild(const QString &prefix, const QString &destdir, const QString &component)
{
    // QVERIFY returns from this function on failure; the test function goes on unless its caller
    // checks.
    const QString build = qEnvironmentVariable("TEMPOLY_BUILD_DIR");
    QVERIFY(!build.isEmpty());
    QProcess install;
    // Without a DESTDIR, cmake gets the test's own environment unchanged.
    if (!destdir.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), destdir);
        install.setProcessEnvironment(env);
    }
    // Merged so that the failure message below carries cmake's errors as well as its normal
    // output.
    install.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments
        = { QStringLiteral("--install"), build, QStringLiteral("--prefix"), prefix };
    if (!component.isEmpty())
        arguments += { QStringLiteral("--component"), component };
    // When cmake is not on PATH the name is empty, the start fails, and the wait below fails the
    // check.
    install.start(QStandardPaths::findExecutable(QStringLiteral("cmake")), arguments);
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
        install.readAll().constData());
}

void store(const QString &path, const QByteArray &data)
{
    // mkpath also succeeds when the folders exist already.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    // A short write fails the comparison.
    QCOMPARE(file.write(data), data.size());
}

QString marker(const QString &path)
{
    // $0 is the path the script was started by, so a marker at /t/a leaves /t/a.ran; a relative
    // start leaves it relative to the working folder.
    store(path, "#!/bin/sh\ntouch \"$0.ran\"\n");
    // Owner-only permissions include execute, so the marker can be launched.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // Unset, these fall back to $HOME/.local/share and $HOME/.config, so everything lands under
    // the given home.
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    // offscreen lets the GUI program run with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void runToTheEnd(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, const QString &folder, QByteArray *output)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    QVERIFY2(process.waitForFinished(30000), "the installed program did not end");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Output is read only after a clean end, since a failing check above has already returned.
    if (output)
        *output = process.readAllStandardOutput();
}

void renderManualPage(const QString &page, QByteArray &text)
{
    QProcess render;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed width keeps the line breaks the same whatever terminal runs the test.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    render.setProcessEnvironment(env);
    // -l reads page as a local file rather than searching the manual path; --warnings sends
    // groff's warnings to standard error.
    render.start(QStandardPaths::findExecutable(QStringLiteral("man")),
        { QStringLiteral("--warnings"), QStringLiteral("-l"), page });
    QVERIFY(render.waitForFinished(30000));
    // groff finds nothing to warn about.
    QCOMPARE(render.readAllStandardError(), QByteArray());
    QCOMPARE(render.exitCode(), 0);
    text = render.readAllStandardOutput();
}
