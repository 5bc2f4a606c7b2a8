#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The folder of the executable itself (symbolic links resolved, never the current folder),
// with a trailing '/'. Tasks and the settings file live there.
QString TaskFolder();

// TaskFolder, the task name and ".lst".
QString TaskFilePath(const QString &name);

// A task's name: its file name less the last four characters (".lst").
QString taskName(const QString &fileName);

enum class ListOutcome {
    Found, // at least one task
    NoFileFound, // the folder holds no "*.lst" entry
    Failed, // the folder could not be searched
};

struct TaskList
{
    ListOutcome outcome = ListOutcome::Failed;
    QStringList names; // in the order the file system reports them
};

// Every entry of TaskFolder whose name matches "*.lst" (case-sensitive), whatever its kind:
// a folder named "old.lst" is listed as the task "old".
TaskList ListTasks();

// Creates an empty task file in TaskFolder named after the file-name part of chosenPath and
// answers the new task's name, or nothing when a file of that name exists already. Throws the
// file error when the file cannot be created.
std::optional<QString> CreateTask(const QString &chosenPath);

// Deletes the task's file. Throws the file error when it cannot be deleted.
void DeleteTask(const QString &name);
