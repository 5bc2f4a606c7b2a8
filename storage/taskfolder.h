// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>

// Task names and paths are bytes, exactly as the folder holds them: a task named in a legacy
// code page is opened, saved and deleted under its very name. Only taskCaption decodes one, to
// show it.

// A task's name: its file name less the last four characters (".lst").
QByteArray taskName(const QByteArray &fileName);

// The name as the user reads it: UTF-8 where its bytes are UTF-8, GB18030 otherwise, as a
// task's text.
QString taskCaption(const QByteArray &name);

enum class ListOutcome {
    Found, // at least one task
    NoFileFound, // the folder holds no "*.lst" entry
    Failed, // the folder could not be searched
};

struct TaskList
{
    ListOutcome outcome = ListOutcome::Failed;
    QByteArrayList names; // by caption without regard to case, then by the exact bytes
};

// The folder that holds the tasks, and the one that holds the settings file. The program finds
// them once, where it is put together (chooseTaskFolder); everything that reads or writes there
// is handed this object.
class TaskFolder
{
public:
    // The tasks and the settings in one folder, named with or without its trailing '/'.
    explicit TaskFolder(QByteArray path);
    // The tasks in one folder, the settings file in another.
    TaskFolder(QByteArray path, QByteArray settingsPath);

    // The tasks' folder with a trailing '/'.
    const QByteArray &path() const { return m_path; }

    // The settings file's folder with a trailing '/'.
    const QByteArray &settingsPath() const { return m_settingsPath; }

    // Makes the tasks' folder when it is missing, as a user's data folder is before the editor's
    // first start. A failure is not reported here: listing or creating a task then meets it.
    void makeFolder() const;

    // Makes the tasks' folder when it is missing and answers this folder named by the canonical
    // path of the folder that is there now (FileSystem::canonicalPath): what keys the editor's
    // guard and its copies names the folder itself, not one spelling of it.
    TaskFolder made() const;

    // The folder, the task name and ".lst".
    QByteArray taskFilePath(const QByteArray &name) const;

    // Every entry of the folder whose name matches "*.lst" (case-sensitive), whatever its kind:
    // a folder named "old.lst" is listed as the task "old". The order is the same at every start
    // and on every file system, whatever order the folder reports.
    TaskList listTasks() const;

    // Creates an empty task file in the folder named after the file-name part of chosenPath and
    // answers the new task's name, or nothing when a file of that name exists already. Throws
    // the file error when the file cannot be created.
    std::optional<QByteArray> createTask(const QByteArray &chosenPath) const;

    // Deletes the task's file; a file that is gone already is what deleting it wants. Throws
    // the file error when it exists and cannot be deleted.
    void deleteTask(const QByteArray &name) const;

private:
    QByteArray m_path;
    QByteArray m_settingsPath;
};

// Where a build of the program keeps a user's tasks and settings.
enum class FolderLayout {
    // Both beside the executable (FileSystem::programFolder): an install of the user's own.
    BesideProgram,
    // The tasks in $XDG_DATA_HOME/tempoly, the settings file in $XDG_CONFIG_HOME/tempoly, each
    // user's own, for a program installed for every user where none of them can write. A base
    // folder that is unset, empty or relative is the default below the home folder
    // (~/.local/share, ~/.config).
    UserFolders,
};

// The layout's two folders, each named by its canonical path (FileSystem::canonicalPath), found
// once: one folder has one name, however the environment spells it.
TaskFolder chooseTaskFolder(FolderLayout layout);
