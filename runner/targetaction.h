// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>

class TargetProbe;

// What a target will do, decided before anything starts.
struct TargetAction
{
    enum class Kind { Program, Document, Folder, DesktopEntry, Browser, Uri, Nothing };
    Kind kind = Kind::Nothing;
    QByteArray name; // the name the launch uses: the reading of the target that names something
    QByteArray program; // the file to start
    QByteArrayList arguments; // its argv, argv[0] first

    bool operator==(const TargetAction &) const = default;
};

// The kind's word for people: "program", "document", "folder", "desktop-entry", "browser",
// "uri" or "nothing".
const char *kindWord(TargetAction::Kind kind);

// A target that begins with "HTTP://" in any case goes to the web browser, in its UTF-8 form, as
// its one argument: x-www-browser on PATH; else sensible-browser where that finds one; else
// xdg-open. Any other target is one name, never split into a program and arguments, read in the
// first of these forms that names something (an existing path, a dangling link included, or a
// bare name of a program on PATH), each built on the one before: as written; without its
// trailing spaces and tabs; without one pair of double quotes around it all; with a leading "~/"
// as the home folder. No other expansion. A form that is not UTF-8 (an older task file's code
// page 936) is tried as its bytes stand and then in its UTF-8 form. That name then does:
// - a desktop entry ("*.desktop" in any case, a regular file) that the user trusts starts through
//   "gio launch" (without gio it goes on as any other file); one the user does not trust opens
//   in the default text/plain application through "gio launch", or nothing opens: never through
//   xdg-open, whose opener under Xfce would launch it;
// - a file that the system executes (the execute bit and an ELF header or "#!") starts as a
//   program with no arguments; any other file with the execute bit is a document;
// - any other existing path goes to xdg-open as an absolute path (never an option or a URL);
// A target that names nothing in any form goes in its UTF-8 form: a URI (a letter, then letters,
// digits, '+', '-' or '.', then ':', so never a drive letter) goes to xdg-open as it is, but a
// "file:" URI of a local desktop entry follows the rules of the entry's path; anything else (a
// "rem " line, C:\..., a missing file) and a name holding a NUL byte start nothing.
TargetAction decideTarget(const QByteArray &target, const TargetProbe &probe);

// What a link (the About box's) does: the rules of one name above, without other readings.
TargetAction decideLink(const QByteArray &link, const TargetProbe &probe);

// What a file that the system refused to start as a program does instead: it opens as a
// document.
TargetAction openAsDocument(const QByteArray &path, const TargetProbe &probe);
