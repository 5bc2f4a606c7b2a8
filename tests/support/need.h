#pragma once

#include <QTest>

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
