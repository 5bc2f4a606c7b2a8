// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayList>
#include <QString>

// What the command line asks for. Options come before the task file, and "--" ends them; the
// task file is the first argument that is no option, and whatever follows it is left alone.
struct CommandLine
{
    enum class Action {
        Start,
        Check,
        Help,
        Version,
        LoginItems,
        TakeLoginItems,
        RestoreLoginItems,
        Error
    };
    Action action = Action::Start;
    // For Start: the task file's name, the bytes of its argument exactly as given, or nothing
    // for the editor. For Check: the task file to check, its bytes as given.
    QByteArrayList arguments;
    // For Error: what is wrong, as one sentence.
    QString error;
};

CommandLine parseCommandLine(int argc, const char *const *argv);

// The help's lines that come from the options: the usage lines that name them, and the list that
// says what each does. The options are one table in commandline.cpp, which the parser takes too.
QByteArray usageLines();
QByteArray optionLines();
