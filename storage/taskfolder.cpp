// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/taskfolder.h"

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/xdg.h"
#include "storage/textcodec.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// Four bytes long: taskName takes exactly that many off a file name, and listTasks matches it
// case-sensitively.
constexpr char taskSuffix[] = ".lst";

// "tasks" becomes "tasks/", "tasks/" stays as it is, and an empty path stays empty.
QByteArray withTrailingSlash(QByteArray path)
{
    if (!path.isEmpty() && !path.endsWith('/'))
        path += '/';
    return path;
}

} // namespace

TaskFolder::TaskFolder(QByteArray path)
    : m_path(withTrailingSlash(std::move(path)))
    , m_settingsPath(m_path)
{ }

TaskFolder::TaskFolder(QByteArray path, QByteArray settingsPath)
    : m_path(withTrailingSlash(std::move(path)))
    , m_settingsPath(withTrailingSlash(std::move(settingsPath)))
{ }

void TaskFolder::makeFolder() const
{
    (void)FileSystem::makeFolders(m_path);
}

TaskFolder TaskFolder::made() const
{
    makeFolder();
    // Only the tasks' path is made canonical here; the settings path is carried over as it stands.
    return TaskFolder(FileSystem::canonicalPath(m_path), m_settingsPath);
}

TaskFolder chooseTaskFolder(FolderLayout layout)
{
    if (layout == FolderLayout::BesideProgram)
        return TaskFolder(FileSystem::canonicalPath(FileSystem::programFolder()));
    return TaskFolder(FileSystem::canonicalPath(Xdg::userFolder(Xdg::Base::Data) + "/tempoly"),
        FileSystem::canonicalPath(Xdg::userFolder(Xdg::Base::Config) + "/tempoly"));
}

QByteArray TaskFolder::taskFilePath(const QByteArray &name) const
{
    return m_path + name + taskSuffix;
}

QByteArray taskName(const QByteArray &fileName)
{
    // The min keeps a file name shorter than four bytes from being chopped past its start: it
    // gives an empty name, while "a.lst" gives "a".
    return fileName.chopped(std::min<qsizetype>(4, fileName.size()));
}

QString taskCaption(const QByteArray &name)
{
    return decodeFileName(name);
}

TaskList TaskFolder::listTasks() const
{
    TaskList list;
    const std::optional<QByteArrayList> entries = FileSystem::listFolder(m_path);
    // The list keeps its default outcome, Failed, when the folder cannot be listed.
    if (!entries)
        return list;
    // Each caption is decoded once per entry rather than once per comparison in the sort.
    struct Task
    {
        QString caption;
        QByteArray name;
    };
    std::vector<Task> tasks;
    for (const QByteArray &entry : *entries) {
        if (entry.endsWith(taskSuffix)) {
            QByteArray name = taskName(entry);
            tasks.push_back({ taskCaption(name), std::move(name) });
        }
    }
    std::sort(tasks.begin(), tasks.end(), [](const Task &a, const Task &b) {
        if (const int order = a.caption.compare(b.caption, Qt::CaseInsensitive))
            return order < 0;
        // The bytes break ties between captions that differ only in case, such as "A.lst" and
        // "a.lst", so the order is strict and repeatable.
        return a.name < b.name;
    });
    list.names.reserve(qsizetype(tasks.size()));
    for (Task &task : tasks)
        list.names.append(std::move(task.name));
    list.outcome = list.names.isEmpty() ? ListOutcome::NoFileFound : ListOutcome::Found;
    return list;
}

std::optional<QByteArray> TaskFolder::createTask(const QByteArray &chosenPath) const
{
    // Only the last path part is kept, so a path chosen in another folder still creates the task
    // in this one.
    const QByteArray fileName = FileSystem::fileName(chosenPath);
    const QByteArray path = m_path + fileName;
    if (const int err = FileSystem::createNewFile(path)) {
        if (err == EEXIST)
            return std::nullopt;
        throw Error(fileErrorText(err, path));
    }
    return taskName(fileName);
}

void TaskFolder::deleteTask(const QByteArray &name) const
{
    const QByteArray path = taskFilePath(name);
    // A name that leads nowhere names nothing left to delete.
    if (const int err = FileSystem::removeFile(path); err != 0 && err != ENOENT)
        throw Error(fileErrorText(err, path));
}
