// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/targetprobe.h"

#include "runner/targetaction.h"

#include <QByteArray>

// What the run launches through, so that tests can record instead.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // Returns what it carried out.
    virtual TargetAction launch(const QByteArray &target) = 0;
};

// Hands targets to the desktop as decideTarget says (runner/targetaction.h) and returns at once;
// a failed start is not looked at, but for a file that the system refuses as a program, which
// then opens as a document, and a trusted desktop entry that gio could not take, which then goes
// on as any other file.
class DesktopLauncher final : public Launcher
{
public:
    TargetAction launch(const QByteArray &target) override;
    void openLink(const QByteArray &link);

private:
    TargetAction carryOut(const TargetAction &action);

    SystemTargetProbe m_probe;
};
