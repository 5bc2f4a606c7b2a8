// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Our own, not QProcess::startDetached: QProcess takes its program and arguments as a
// QStringList, and a target's name is bytes that need not be text (a code page 936 name, say);
// here every argument reaches the program byte for byte. Nothing goes through a command
// interpreter. (posix_spawn is also quicker: under 1 ms a call, startDetached about 7.)
// Started programs are detached (their own session, default signal handling, no descriptor of
// ours beyond 0-2) and start in our current folder. They are reaped without blocking from the
// application's event loop, so none stays a zombie; call these from the thread that runs it.
namespace Spawn {

enum class Output { Inherited, Discarded };

// Starts program with arguments as its argv (argv[0] first); Discarded gives it /dev/null for
// its standard streams. Answers 0, or the error number of a start that failed; an argument
// holding a NUL byte (which no argument can carry) starts nothing.
int startDetached(
    const QByteArray &program, const QByteArrayList &arguments, Output output = Output::Inherited);

// Whether a failed start's error says that the system would not execute the file as a program
// (ENOEXEC, EACCES): it is a document after all.
bool refusedAsProgram(int error);

// Our own search, not QStandardPaths::findExecutable: that skips empty PATH entries (exec's
// current folder), makes relative ones absolute and misses folders not named in UTF-8. The path of
// the program called name as exec would find it on PATH (/bin:/usr/bin when unset), or an empty
// array.
QByteArray findProgram(const QByteArray &name);

} // namespace Spawn
