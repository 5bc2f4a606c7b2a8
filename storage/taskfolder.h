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

// The folder that holds the tasks and the settings file. The program keeps them beside its
// executable (FileSystem::programFolder), and finds that folder once, where it is put together;
// everything that reads or writes there is handed this object.
class TaskFolder
{
public:
    // The folder's path, with or without its trailing '/'.
    explicit TaskFolder(QByteArray path);

    // The folder's path with a trailing '/'.
    const QByteArray &path() const { return m_path; }

    // The folder, the task name and ".lst".
    QByteArray TaskFilePath(const QByteArray &name) const;

    // Every entry of the folder whose name matches "*.lst" (case-sensitive), whatever its kind:
    // a folder named "old.lst" is listed as the task "old". The order is the same at every start
    // and on every file system, whatever order the folder reports.
    TaskList ListTasks() const;

    // Creates an empty task file in the folder named after the file-name part of chosenPath and
    // answers the new task's name, or nothing when a file of that name exists already. Throws
    // the file error when the file cannot be created.
    std::optional<QByteArray> CreateTask(const QByteArray &chosenPath) const;

    // Deletes the task's file; a file that is gone already is what deleting it wants. Throws
    // the file error when it exists and cannot be deleted.
    void DeleteTask(const QByteArray &name) const;

private:
    QByteArray m_path;
};
