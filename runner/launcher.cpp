// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runner/launcher.h"

#include "platform/spawn.h"
#include "runner/targetaction.h"

namespace {

// The system as it is, but without GLib's launcher.
class WithoutGio final : public TargetProbe
{
public:
    // Holds a reference to the probe without owning it, so the probe must outlive this object;
    // carryOut only builds it as a temporary for one decideTarget call.
    explicit WithoutGio(const TargetProbe &probe)
        : m_probe(probe)
    { }
    bool exists(const QByteArray &path) const override { return m_probe.exists(path); }
    Kind kind(const QByteArray &path) const override { return m_probe.kind(path); }
    bool isExecutableFile(const QByteArray &path) const override
    {
        return m_probe.isExecutableFile(path);
    }
    bool hasProgramHeader(const QByteArray &path) const override
    {
        return m_probe.hasProgramHeader(path);
    }
    bool isTrustedEntry(const QByteArray &path) const override
    {
        return m_probe.isTrustedEntry(path);
    }
    QByteArray findProgram(const QByteArray &name) const override
    {
        // With "gio" hidden, decideName gets no gio for a desktop entry: a trusted one falls
        // through to the program and document rules, and an untrusted one decides Nothing.
        return name == "gio" ? QByteArray() : m_probe.findProgram(name);
    }
    QByteArray defaultTextEntry() const override { return m_probe.defaultTextEntry(); }
    bool sensibleBrowserWorks() const override { return m_probe.sensibleBrowserWorks(); }
    QByteArray homeFolder() const override { return m_probe.homeFolder(); }
    QByteArray currentFolder() const override { return m_probe.currentFolder(); }

private:
    const TargetProbe &m_probe;
};

} // namespace

// Decides from the full set of readings of the target, then starts the result; the returned action
// is whatever carryOut finally settled on.
TargetAction DesktopLauncher::launch(const QByteArray &target)
{
    return carryOut(decideTarget(target, m_probe));
}

// A link gets only the one-name rules, with no readings, and the action carried out is dropped.
void DesktopLauncher::openLink(const QByteArray &link)
{
    carryOut(decideLink(link, m_probe));
}

TargetAction DesktopLauncher::carryOut(const TargetAction &action)
{
    if (action.kind == TargetAction::Kind::Nothing)
        return action;
    // Zero means the start succeeded; any other value is a failure code that only Spawn
    // interprets.
    const int failed = Spawn::startDetached(action.program, action.arguments);
    if (failed == 0)
        return action;
    // Retries the resolved program file as a document with the real probe; a Document that fails
    // to start then ends at the last return.
    if (action.kind == TargetAction::Kind::Program && Spawn::refusedAsProgram(failed))
        return carryOut(openAsDocument(action.program, m_probe));
    // Decides the entry's name again with gio hidden, so the new decision can never be
    // DesktopEntry; this bounds the recursion to one more step.
    if (action.kind == TargetAction::Kind::DesktopEntry)
        return carryOut(decideTarget(action.name, WithoutGio(m_probe)));
    return action;
}
