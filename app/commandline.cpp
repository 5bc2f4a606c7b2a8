// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/commandline.h"

#include <QByteArrayView>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace {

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
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption check(QStringLiteral("check"), QString(), QStringLiteral("file"));
    const QCommandLineOption loginItems(QStringLiteral("login-items"));
    const QCommandLineOption takeLoginItems(QStringLiteral("take-login-items"));
    const QCommandLineOption restoreLoginItems(QStringLiteral("restore-login-items"));
    parser.addOption(loginItems);
    parser.addOption(takeLoginItems);
    parser.addOption(restoreLoginItems);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(check);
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
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    if (parser.isSet(loginItems)) {
        line.action = CommandLine::Action::LoginItems;
        return line;
    }
    if (parser.isSet(restoreLoginItems)) {
        line.action = CommandLine::Action::RestoreLoginItems;
        return line;
    }
    if (parser.isSet(takeLoginItems)) {
        line.action = CommandLine::Action::TakeLoginItems;
        // The ids as their bytes: every argument that is no option.
        bool optionsEnded = false;
        for (int i = 1; i < argc; ++i) {
            const QByteArrayView argument(argv[i]);
            if (!optionsEnded && argument == "--")
                optionsEnded = true;
            else if (optionsEnded || !argument.startsWith('-'))
                line.arguments.append(argument.toByteArray());
        }
        return line;
    }
    if (parser.isSet(check)) {
        line.action = CommandLine::Action::Check;
        line.arguments.append(checkedFile(argc, argv));
        return line;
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
