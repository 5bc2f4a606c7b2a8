#pragma once

#include "platform/targetprobe.h"

#include <QHash>
#include <QSet>

// A file system of a few names, told by a table: what each path is, which are programs.
class FakeProbe final : public TargetProbe
{
public:
    QHash<QByteArray, TargetProbe::Kind> paths; // links followed; a dangling link is Other
    QSet<QByteArray> executable; // regular files with the execute bit
    QSet<QByteArray> programHeader; // of those, the ones that begin with ELF or #!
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
