// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runner/targetaction.h"

#include "platform/targetprobe.h"
#include "storage/textcodec.h"

using Kind = TargetAction::Kind;

namespace {

// Only a to z are upper-cased: no other byte can turn into part of "HTTP://".
bool isWebAddress(const QByteArray &target)
{
    static constexpr char prefix[] = "HTTP://";
    constexpr qsizetype length = sizeof prefix - 1;
    if (target.size() < length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        char c = target.at(i);
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The forms a target is read in, each built on the one before, for as long as it names nothing:
// as written; without its trailing blanks (spaces and tabs, which copy and paste leaves and which
// Windows drops from file names); without one pair of double quotes around it all (as paths with
// spaces are written there); with a leading "~/" as the home folder. Nothing else is expanded.
QByteArrayList readings(const QByteArray &target, const QByteArray &home)
{
    QByteArrayList forms { target };
    QByteArray form = target;
    qsizetype end = form.size();
    while (end > 0 && (form.at(end - 1) == ' ' || form.at(end - 1) == '\t'))
        --end;
    form.truncate(end);
    forms.append(form);
    if (form.size() >= 2 && form.startsWith('"') && form.endsWith('"')) {
        form = form.mid(1, form.size() - 2);
        forms.append(form);
    }
    if (form.startsWith("~/") && !home.isEmpty())
        forms.append(home + form.mid(1));
    return forms;
}

// An argument ends at a NUL byte: a target holding one is not launched rather than cut short.
bool isPassable(const QByteArray &target)
{
    return !target.isEmpty() && !target.contains('\0');
}

// Whether the name is there as it stands: an existing path (a link that leads nowhere included)
// or a bare name of a program on PATH.
bool namesSomething(const QByteArray &name, const TargetProbe &probe)
{
    return isPassable(name)
        && (probe.exists(name) || (!name.contains('/') && !probe.findProgram(name).isEmpty()));
}

// xdg-open reads an argument that begins with '-' as an option, and one with a colon as a URL;
// an absolute path is always the file itself.
QByteArray asAbsolutePath(const QByteArray &path, const TargetProbe &probe)
{
    if (path.startsWith('/'))
        return path;
    QByteArray absolute = probe.currentFolder();
    if (absolute.isEmpty())
        return "./" + path;
    if (!absolute.endsWith('/'))
        absolute += '/';
    return absolute + path;
}

TargetAction withOpener(
    Kind kind, const QByteArray &name, const QByteArray &argument, const TargetProbe &probe)
{
    const QByteArray xdgOpen = probe.findProgram("xdg-open");
    if (xdgOpen.isEmpty())
        return { Kind::Nothing, name, {}, {} };
    return { kind, name, xdgOpen, { "xdg-open", argument } };
}

bool isDesktopEntry(const QByteArray &path, const TargetProbe &probe)
{
    // The desktop's MIME rules know an entry by its name without regard to case, so an opener
    // would launch "x.DESKTOP" as well.
    return path.toLower().endsWith(".desktop")
        && probe.kind(path) == TargetProbe::Kind::RegularFile;
}

// The local path of a "file:" URI (no host, or "localhost"), its escapes undone, or nothing for
// any other target.
QByteArray localFilePath(const QByteArray &uri)
{
    if (!uri.toLower().startsWith("file:"))
        return {};
    QByteArray rest = uri.mid(5);
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0)
            return {};
        const QByteArray host = rest.mid(2, slash - 2).toLower();
        if (!host.isEmpty() && host != "localhost")
            return {};
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/'))
        return {};
    return QByteArray::fromPercentEncoding(rest);
}

// Whether target begins with a URI scheme: a letter, then at least one more letter, digit, '+',
// '-' or '.', then a colon. C:\Tools begins with a drive letter, not a scheme.
bool hasUriScheme(const QByteArray &target)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const qsizetype colon = target.indexOf(':');
    if (colon < 2 || !isLetter(target.at(0)))
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const char c = target.at(i);
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

TargetAction decideBrowser(const QByteArray &address, const TargetProbe &probe)
{
    if (!isPassable(address))
        return { Kind::Nothing, address, {}, {} };
    for (const char *browser : { "x-www-browser", "sensible-browser", "xdg-open" }) {
        const QByteArray program = probe.findProgram(browser);
        if (program.isEmpty()
            || (QByteArrayView(browser) == "sensible-browser" && !probe.sensibleBrowserWorks()))
            continue;
        return { Kind::Browser, address, program, { browser, address } };
    }
    return { Kind::Nothing, address, {}, {} };
}

// What one name does.
TargetAction decideName(const QByteArray &name, const TargetProbe &probe)
{
    if (!isPassable(name))
        return { Kind::Nothing, name, {}, {} };
    if (isDesktopEntry(name, probe)) {
        // A desktop entry runs a command of its own choosing; one the user does not trust is text
        // to read, opened by the default text application's own entry.
        const QByteArray gio = probe.findProgram("gio");
        if (!probe.isTrustedEntry(name)) {
            const QByteArray editor = probe.defaultTextEntry();
            if (editor.isEmpty() || gio.isEmpty())
                return { Kind::Nothing, name, {}, {} };
            return { Kind::Document, name, gio,
                { "gio", "launch", editor, asAbsolutePath(name, probe) } };
        }
        if (!gio.isEmpty())
            return { Kind::DesktopEntry, name, gio,
                { "gio", "launch", asAbsolutePath(name, probe) } };
    }
    // A name with a slash is a path (relative ones from our current folder); a bare name is
    // looked up on PATH as exec would.
    const QByteArray program = name.contains('/')
        ? (probe.isExecutableFile(name) ? name : QByteArray())
        : probe.findProgram(name);
    if (!program.isEmpty()) {
        // Only what the system can execute starts. Any other file with the execute bit (every
        // file on a FAT or NTFS drive has it) is a document, and never goes through a shell as
        // exec would take it.
        if (probe.hasProgramHeader(program))
            return { Kind::Program, name, program, { name } };
        return openAsDocument(program, probe);
    }
    // Some openers (Xfce's exo-open) show an error box of their own for a target they cannot
    // open: only what exists and what is a URI goes to them; a name of nothing shows nothing.
    if (probe.exists(name)) {
        const Kind kind
            = probe.kind(name) == TargetProbe::Kind::Folder ? Kind::Folder : Kind::Document;
        return withOpener(kind, name, asAbsolutePath(name, probe), probe);
    }
    // An entry is never handed to the opener as a URI either: it follows the rules of its path,
    // trusted or not.
    if (const QByteArray path = localFilePath(name); isDesktopEntry(path, probe))
        return decideName(path, probe);
    if (hasUriScheme(name))
        return withOpener(Kind::Uri, name, name, probe);
    return { Kind::Nothing, name, {}, {} };
}

} // namespace

TargetAction decideLink(const QByteArray &link, const TargetProbe &probe)
{
    return decideName(link, probe);
}

TargetAction openAsDocument(const QByteArray &path, const TargetProbe &probe)
{
    return withOpener(Kind::Document, path, asAbsolutePath(path, probe), probe);
}

TargetAction decideTarget(const QByteArray &target, const TargetProbe &probe)
{
    // Names on this system's disks and the arguments programs take are UTF-8, while older task
    // files hold their targets in code page 936. A target that is not UTF-8 goes in the form the
    // editor shows it in, unless it names something as it stands (a file with a legacy name).
    // A web address never names a file, and one in code page 936 reaches no page as it stands.
    if (isWebAddress(target))
        return decideBrowser(taskBytesAsUtf8(target), probe);
    const QByteArrayList forms = readings(target, probe.homeFolder());
    for (qsizetype i = 0; i < forms.size(); ++i) {
        const QByteArray &form = forms.at(i);
        if (i > 0 && form == forms.at(i - 1))
            continue;
        if (namesSomething(form, probe))
            return decideName(form, probe);
        if (!QByteArrayView(form).isValidUtf8()) {
            const QByteArray utf8 = taskBytesAsUtf8(form);
            if (namesSomething(utf8, probe))
                return decideName(utf8, probe);
        }
    }
    // A name of nothing in any form: a URI, or nothing at all.
    return decideName(taskBytesAsUtf8(target), probe);
}

const char *kindWord(TargetAction::Kind kind)
{
    switch (kind) {
    case TargetAction::Kind::Program:
        return "program";
    case TargetAction::Kind::Document:
        return "document";
    case TargetAction::Kind::Folder:
        return "folder";
    case TargetAction::Kind::DesktopEntry:
        return "desktop-entry";
    case TargetAction::Kind::Browser:
        return "browser";
    case TargetAction::Kind::Uri:
        return "uri";
    case TargetAction::Kind::Nothing:
        break;
    }
    return "nothing";
}
