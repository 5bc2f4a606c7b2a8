// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/targetprobe.h"

#include <QHash>
#include <QSet>

// A file system of a few names, told by a table: what each path is, which are programs.
class FakeProbe final : public TargetProbe
{
public:
    // Each name as the real probe sees it (tst_targetprobe holds these to it on real files):
    // links followed, so that a link to a file is a file and a link to a folder a folder.
    void file(const QByteArray &path, bool canRun = false, bool header = false)
    {
        paths.insert(path, TargetProbe::Kind::RegularFile);
        if (canRun)
            executable.insert(path);
        if (header)
            programHeader.insert(path);
    }
    void folder(const QByteArray &path) { paths.insert(path, TargetProbe::Kind::Folder); }
    // A link that leads nowhere (or round in a loop): the name is there, what it leads to is not.
    void danglingLink(const QByteArray &path) { paths.insert(path, TargetProbe::Kind::Missing); }
    // A FIFO, a socket or a device.
    void special(const QByteArray &path) { paths.insert(path, TargetProbe::Kind::Other); }

    QHash<QByteArray, TargetProbe::Kind> paths; // links followed; a dangling link is Missing
    QSet<QByteArray> executable; // regular files with the execute bit
    QSet<QByteArray> programHeader; // regular files that begin with ELF or #!
    QSet<QByteArray> trusted;
    QHash<QByteArray, QByteArray> onPath; // bare name -> path
    QByteArray textEntry = "/usr/share/applications/editor.desktop";
    bool sensible = false;

    bool exists(const QByteArray &path) const override { return paths.contains(path); }
    TargetProbe::Kind kind(const QByteArray &path) const override
    {
        return paths.value(path, TargetProbe::Kind::Missing);
    }
    bool isExecutableFile(const QByteArray &path) const override
    {
        return executable.contains(path);
    }
    bool hasProgramHeader(const QByteArray &path) const override
    {
        return programHeader.contains(path);
    }
    bool isTrustedEntry(const QByteArray &path) const override { return trusted.contains(path); }
    QByteArray findProgram(const QByteArray &name) const override { return onPath.value(name); }
    QByteArray defaultTextEntry() const override { return textEntry; }
    bool sensibleBrowserWorks() const override { return sensible; }
    QByteArray homeFolder() const override { return "/home/u"; }
    QByteArray currentFolder() const override { return "/work"; }
};
