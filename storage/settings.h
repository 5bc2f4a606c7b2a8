// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <span>
#include <variant>

class TaskFolder;

// The options kept in "Tempoly.ini" in the task folder's settings folder, section "Set". Each
// starts with its default from the table below.
struct Settings
{
    Settings();

    bool minimizeOnRun; // minimise when a run starts from the editor
    bool exitAfterRun; // end the program after the last item
    bool autoRunLastTask; // start the last task automatically after start-up
    bool showRunWindow; // show the interrupt window while a task file runs
    qint32 autoRunDelay; // seconds before the automatic start
    QByteArray lastTask; // the name of the task selected when the editor last closed, as bytes
};

// One option: its key in the file, where it lives in Settings, and its default.
struct Setting
{
    const char *key;
    std::variant<bool Settings::*, qint32 Settings::*, QByteArray Settings::*> field;
    std::variant<bool, qint32, QByteArrayView> defaultValue;
};

// Every option, in the order the file is written: a new option is a row here, and a control of
// the editor's bound to it (app/settingsbinding.cpp).
std::span<const Setting> settingsTable();

// The settings file's full path.
QByteArray settingsFilePath(const TaskFolder &folder);

// Reads every option, each with its default.
Settings readSettings(const TaskFolder &folder);

// Reads whether the interrupt window shows, alone.
bool readShowRunWindow(const TaskFolder &folder);

// Writes the options in the table's order, in one replace of the file; the last task only when a
// task name is given. Throws Error("Unable to write to <path>") when the file cannot be read or
// replaced, and for a task name holding a CR or LF, which would add lines of its own to the file;
// the file then stays as it was.
void writeSettings(
    const TaskFolder &folder, const Settings &settings, const std::optional<QByteArray> &last);
