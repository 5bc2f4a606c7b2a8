// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <unistd.h>

// What a check needs from the machine: a tool, a display, a right. The README's test command
// installs all of it and runs the tests with TEMPOLY_TEST_STRICT set, so there a need that is
// not met fails the test; run by hand elsewhere, the test skips and says what it needs.
inline bool strictTestRun()
{
    return qEnvironmentVariableIsSet("TEMPOLY_TEST_STRICT");
}

#define TEMPOLY_NEED(condition, why)                                                               \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            if (strictTestRun())                                                                   \
                QFAIL(why " (the README's test command provides it)");                             \
            QSKIP(why);                                                                            \
        }                                                                                          \
    } while (false)

// Whether a tool that a check uses is on PATH. Where it is not, the caller leaves that check
// out; under the README's test command, which installs every such tool, the test then fails.
inline bool haveCheckTool(const QString &tool)
{
    if (!QStandardPaths::findExecutable(tool).isEmpty())
        return true;
    const QString why = tool + QStringLiteral(" is missing, so a check is left out");
    if (strictTestRun())
        QTest::qFail(qPrintable(why + QStringLiteral(" (the README's test command provides it)")),
            __FILE__, __LINE__);
    else
        qInfo("%s", qPrintable(why));
    return false;
}

// What only root may do (add a user, mount a file system). Anyone else skips it, saying so, also
// under the README's test command, which runs as whoever starts it; as root it is a need like
// the others, and one that root cannot meet fails there.
#define TEMPOLY_NEED_ROOT(condition, why)                                                          \
    do {                                                                                           \
        if (::geteuid() != 0)                                                                      \
            QSKIP(why " (only root may)");                                                         \
        TEMPOLY_NEED(condition, why);                                                              \
    } while (false)
