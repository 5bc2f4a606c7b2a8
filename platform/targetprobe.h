// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// The facts about names on this system that decide what a target does. Paths are bytes;
// relative ones count from our current folder.
class TargetProbe
{
public:
    enum class Kind { Missing, Folder, RegularFile, Other };

    virtual ~TargetProbe() = default;

    // Whether the name itself is there (lstat): a link that leads nowhere is.
    virtual bool exists(const QByteArray &path) const = 0;
    // What the name leads to, links followed (stat).
    virtual Kind kind(const QByteArray &path) const = 0;
    // A regular file that we may execute.
    virtual bool isExecutableFile(const QByteArray &path) const = 0;
    // Whether the file begins as a program the system executes: an ELF header or "#!". A file
    // we may not read answers yes: only the system can tell, and a refused start says no.
    virtual bool hasProgramHeader(const QByteArray &path) const = 0;
    // A desktop entry the user trusts: one the user may execute, or one that lies (links
    // resolved) below the "applications" folder of XDG_DATA_HOME or of one of XDG_DATA_DIRS.
    virtual bool isTrustedEntry(const QByteArray &path) const = 0;
    // The path of the program called name on PATH, as exec would find it, or an empty array.
    virtual QByteArray findProgram(const QByteArray &name) const = 0;
    // The desktop entry file of the user's default application for text/plain, or nothing.
    virtual QByteArray defaultTextEntry() const = 0;
    // Whether Debian's sensible-browser finds a browser: $BROWSER naming a program that is not
    // sensible-browser, or with a display the browsers it looks for in /usr/bin.
    virtual bool sensibleBrowserWorks() const = 0;
    virtual QByteArray homeFolder() const = 0;
    // Our current folder, or an empty array when it cannot be told.
    virtual QByteArray currentFolder() const = 0;
};

// The real file system and environment.
class SystemTargetProbe final : public TargetProbe
{
public:
    bool exists(const QByteArray &path) const override;
    Kind kind(const QByteArray &path) const override;
    bool isExecutableFile(const QByteArray &path) const override;
    bool hasProgramHeader(const QByteArray &path) const override;
    bool isTrustedEntry(const QByteArray &path) const override;
    QByteArray findProgram(const QByteArray &name) const override;
    QByteArray defaultTextEntry() const override;
    bool sensibleBrowserWorks() const override;
    QByteArray homeFolder() const override;
    QByteArray currentFolder() const override;
};
