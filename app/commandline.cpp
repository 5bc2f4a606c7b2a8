// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/commandline.h"

#include <QByteArrayView>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>

namespace {

// The program's options, in the order the help lists them; the parser takes them from here, and
// the help writes them from here. A flag (no value) answers at once and wins over an option with
// a value, and among flags the first row set wins.
struct ProgramOption
{
    CommandLine::Action action;
    const char *shortName; // nullptr: none
    const char *longName;
    const char *value; // as the help writes it; nullptr for a flag
    const char *description; // the help's lines, parted by '\n'
    int usageLine; // the usage line that names it, from 1; the options of one line are alternatives
    const char *operands = nullptr; // the arguments a flag takes after it ("[ID...]"), as written
};

constexpr ProgramOption programOptions[] = {
    { CommandLine::Action::Help, "h", "help", nullptr, "show this text", 4 },
    { CommandLine::Action::Check, nullptr, "check", "[--] TASK-FILE",
        "launch nothing, but print a line per item: its number, when it\n"
        "would start (seconds), its kind (program, document, folder,\n"
        "desktop-entry, browser, uri or nothing), its target and the name\n"
        "the launch would use where that differs, parted by tabs; the status\n"
        "is 0, 1 when an item names nothing (rem lines and empty targets\n"
        "aside), 2 when the file cannot be read, with the error on standard\n"
        "error, after the file's name (and a bad delay's line)",
        1 },
    { CommandLine::Action::LoginItems, nullptr, "login-items", nullptr,
        "print a line per desktop autostart entry: its ID (the file's\n"
        "name), its state (starts: the session starts it and it is yours;\n"
        "session: the session starts it and it is the session's or every\n"
        "user's; off; not-here: not for this desktop or its program is\n"
        "missing; taken: Tempoly starts it), its name, its command and the\n"
        "file that counts, parted by tabs; the status is 2 when an\n"
        "autostart folder cannot be read",
        2 },
    { CommandLine::Action::TakeLoginItems, nullptr, "take-login-items", nullptr,
        "take the entries (without IDs: every one that starts) into the\n"
        "task 登录启动, which Tempoly runs at login one after another (10 s,\n"
        "then 5 s apart), and keep the session from starting them itself",
        3, "[ID...]" },
    { CommandLine::Action::RestoreLoginItems, nullptr, "restore-login-items", nullptr,
        "give back every taken entry as it was; the task stays; the status\n"
        "is 1 when a file changed since the take is left alone",
        2 },
    { CommandLine::Action::Version, nullptr, "version", nullptr,
        "show the program's name and version", 4 },
};

// What "--" does, which the parser knows by itself, for the end of the list.
constexpr const char *endOfOptionsHelp = "end the options: the next argument is the task file, "
                                         "also\nright after --check";

// Where the help's descriptions begin.
constexpr qsizetype helpColumn = 14;

QStringList optionNames(const ProgramOption &option)
{
    QStringList names;
    if (option.shortName)
        names.append(QString::fromLatin1(option.shortName));
    names.append(QString::fromLatin1(option.longName));
    return names;
}

// "-h, --help", "--check [--] TASK-FILE".
QByteArray optionSyntax(const ProgramOption &option, const char *separator)
{
    QByteArray syntax;
    if (option.shortName)
        syntax = QByteArray("-") + option.shortName + separator;
    syntax += QByteArray("--") + option.longName;
    if (option.value)
        syntax += QByteArray(" ") + option.value;
    if (option.operands)
        syntax += QByteArray(" ") + option.operands;
    return syntax;
}

// One entry of the option list: its syntax, and its description from the help's column on,
// below the syntax where that is too long to stand beside it.
QByteArray optionEntry(const QByteArray &syntax, const char *description)
{
    QByteArray entry = "  " + syntax;
    const QByteArray indent(helpColumn, ' ');
    if (entry.size() + 2 <= helpColumn)
        entry = entry.leftJustified(helpColumn, ' ');
    else
        entry += '\n' + indent;
    entry += QByteArray(description).replace("\n", "\n" + indent) + '\n';
    return entry;
}

struct QtOption
{
    const char *name;
    bool takesValue;
};

// Qt's own options, which QApplication takes from the command line once we are done with it:
// known here, so that they are no unknown options and the value they take is no task file.
constexpr QtOption qtOptions[] = {
    { "platform", true },
    { "platformpluginpath", true },
    { "platformtheme", true },
    { "plugin", true },
    { "qwindowgeometry", true },
    { "geometry", true },
    { "qwindowtitle", true },
    { "title", true },
    { "qwindowicon", true },
    { "icon", true },
    { "session", true },
    { "style", true },
    { "stylesheet", true },
    { "display", true },
    { "reverse", false },
    { "widgetcount", false },
};

// Whether the option argument (one or two dashes, maybe "=value") takes the next argument as its
// value.
bool takesNextArgument(QByteArrayView argument)
{
    if (argument.contains('='))
        return false;
    const QByteArrayView name = argument.sliced(argument.startsWith("--") ? 2 : 1);
    for (const QtOption &option : qtOptions) {
        if (option.takesValue && name == option.name)
            return true;
    }
    return false;
}

// Whether the argument at i is a "--" right behind --check (or -check): it ends the options there
// as it does after the program's name, and the file comes after it.
bool endsOptionsBeforeCheckedFile(int i, const char *const *argv)
{
    if (i < 2 || QByteArrayView(argv[i]) != "--")
        return false;
    const QByteArrayView before(argv[i - 1]);
    return before == "--check" || before == "-check";
}

// The bytes of every argument that is no option (the IDs of --take-login-items), as given.
QByteArrayList operandsOf(int argc, const char *const *argv)
{
    QByteArrayList operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (optionsEnded || !argument.startsWith('-'))
            operands.append(argument.toByteArray());
    }
    return operands;
}

// The bytes of the value of the last --check (or -check), which the parser has decoded.
QByteArray checkedFile(int argc, const char *const *argv)
{
    QByteArray file;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (argument == "--")
            break;
        if (argument == "--check" || argument == "-check") {
            if (i + 1 < argc && endsOptionsBeforeCheckedFile(i + 1, argv))
                ++i;
            if (i + 1 < argc)
                file = argv[++i];
        } else if (argument.startsWith("--check=") || argument.startsWith("-check=")) {
            file = argument.sliced(argument.indexOf('=') + 1).toByteArray();
        } else if (argument.size() > 1 && argument.startsWith('-') && takesNextArgument(argument)) {
            ++i;
        }
    }
    return file;
}

} // namespace

CommandLine parseCommandLine(int argc, const char *const *argv)
{
    QCommandLineParser parser;
    // Qt's options have one dash ("-platform"): one word, never a row of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    for (const ProgramOption &program : programOptions) {
        QCommandLineOption option(optionNames(program));
        if (program.value)
            option.setValueName(QString::fromLatin1(program.value));
        parser.addOption(option);
    }
    for (const QtOption &qt : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        if (!endsOptionsBeforeCheckedFile(i, argv))
            arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    CommandLine line;
    if (!parser.parse(arguments)) {
        line.action = CommandLine::Action::Error;
        line.error = parser.errorText();
        return line;
    }
    for (const bool flags : { true, false }) {
        for (const ProgramOption &option : programOptions) {
            if (!option.value != flags || !parser.isSet(QString::fromLatin1(option.longName)))
                continue;
            line.action = option.action;
            if (option.action == CommandLine::Action::Check)
                line.arguments.append(checkedFile(argc, argv));
            if (option.operands)
                line.arguments = operandsOf(argc, argv);
            return line;
        }
    }
    // The parser has the task file decoded, which loses a name that is not in the locale's
    // encoding: its bytes are taken from its own argument, found as the parser found it.
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (argument == "--") {
            if (i + 1 < argc)
                line.arguments.append(QByteArray(argv[i + 1]));
            break;
        }
        if (argument.size() > 1 && argument.startsWith('-')) {
            if (takesNextArgument(argument))
                ++i;
            continue;
        }
        line.arguments.append(argument.toByteArray());
        break;
    }
    return line;
}

QByteArray usageLines()
{
    QByteArray lines = "Usage: tempoly [--] [TASK-FILE]\n";
    int last = 0;
    for (const ProgramOption &option : programOptions)
        last = std::max(last, option.usageLine);
    for (int line = 1; line <= last; ++line) {
        QByteArrayList alternatives;
        for (const ProgramOption &option : programOptions) {
            if (option.usageLine == line)
                alternatives.append(optionSyntax(option, " | "));
        }
        if (!alternatives.isEmpty())
            lines += "       tempoly " + alternatives.join(" | ") + '\n';
    }
    return lines;
}

QByteArray optionLines()
{
    QByteArray lines;
    for (const ProgramOption &option : programOptions)
        lines += optionEntry(optionSyntax(option, ", "), option.description);
    return lines + optionEntry("--", endOfOptionsHelp);
}
