// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The installed program for the install tests: the build installed with cmake, files put in
// place for it, and starts of what was installed. A check that fails here fails the test
// function: its caller looks at QTest::currentTestFailed() before it goes on.

// cmake --install of the build into prefix; below destdir and of that component alone where
// they are given.
void installBuild(const QString &prefix, const QString &destdir = QString(),
    const QString &component = QString());

// Writes the file whole, with the folders above it.
void store(const QString &path, const QByteArray &data);

// Puts at path a launch target that leaves a file named after itself (path + ".ran") when it
// runs, and answers path.
QString marker(const QString &path);

// The environment of a user with that home: the base folders at their defaults, no display.
QProcessEnvironment homeEnvironment(const QString &home);

// Starts program in folder with that environment and waits for a clean end; output, where
// given, gets what it wrote to its standard output.
void runToTheEnd(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, const QString &folder, QByteArray *output = nullptr);

// The manual page as man shows it 80 columns wide, which must have nothing to warn about
// (needs man).
void renderManualPage(const QString &page, QByteArray &text);
