// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

class TaskFolder;

// The desktop's login items: the XDG autostart entries of $XDG_CONFIG_HOME/autostart and of each
// $XDG_CONFIG_DIRS folder's autostart/, and taking them into a task that Tempoly runs at login,
// one after another, and giving them back.
struct LoginItem
{
    // starts: the session starts it and it is the user's own; session: the session starts it
    // and it is the session's or every user's (a startup phase, X-GNOME-AutoRestart, a system
    // folder); off: Hidden or X-GNOME-Autostart-enabled=false; notHere: not for this desktop,
    // its TryExec or Exec program missing, or no Type=Application; taken: Tempoly starts it.
    enum class State { Starts, Session, Off, NotHere, Taken };
    QByteArray id; // the file's name
    State state = State::NotHere;
    QByteArray name; // its Name in the user's language, escapes undone
    QByteArray command; // its Exec as written
    QByteArray file; // the file that counts: for a taken one, Tempoly's copy
    bool userOwn = false; // the file that counts lies in $XDG_CONFIG_HOME/autostart
    // A system folder holds an entry of this name too, which the one that counts hides.
    bool hidesSystemEntry = false;
    QByteArray why; // for a session item, the key or folder that makes it one
};

struct LoginItems
{
    QList<LoginItem> items; // sorted by id
    QByteArrayList unreadableFolders; // autostart folders that are there but cannot be read
};

// "starts", "session", "off", "not-here" or "taken".
const char *stateWord(LoginItem::State state);

// The login items for this environment: the folders, $XDG_CURRENT_DESKTOP, PATH, the locale.
LoginItems listLoginItems();

// What a take or a restore did not do, for the user.
struct LoginItemsOutcome
{
    QStringList leftAlone; // files someone changed after the take, each a sentence
};

struct TakeOptions
{
    QByteArrayList ids; // empty: every "starts" item
    int firstDelay = 10; // seconds before the first item
    int gap = 5; // seconds between items
    // The task's name, for the first take; later ones add to the task the first one made.
    QByteArray taskName = "登录启动";
};

// The task the items are taken into, a file of the task folder: the one a take made, or nothing.
QByteArray takenTaskPath();

// Takes the items into the task options.taskName of folder: writes the manifest, Tempoly's copies
// of the entries, the task, Tempoly's own login entry and then the entries that keep the session
// from starting them. Throws Error with the user's text at the first failure; whatever was done
// by then is named in the manifest, and restoreLoginItems() gives it back.
void takeLoginItems(const TaskFolder &folder, const TakeOptions &options);

// Gives back what the manifest names: the originals, byte for byte and with their modes; the
// overrides and Tempoly's login entry gone; the task stays. A file someone changed after the take
// is left alone and named. Throws Error at a failure; run again, it goes on from there.
LoginItemsOutcome restoreLoginItems();

// Whether a manifest names items still taken.
bool loginItemsTaken();
