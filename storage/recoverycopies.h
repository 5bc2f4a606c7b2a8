#pragma once

#include <QByteArray>
#include <optional>

// Copies of the editor's text that no save has reached yet, so that a crash, a kill or a power
// cut does not take what was typed since. One file per task file, named by a hash of the task
// file's path, so that a task named in any bytes, in any task folder, has a copy of its own. A
// copy holds the bytes that saving the text would write. Nothing here throws: a copy that cannot
// be written or read is only a copy lost.
class RecoveryCopies
{
public:
    // The folder that holds the copies; it is made when the first copy is written.
    explicit RecoveryCopies(QByteArray folder);

    const QByteArray &folder() const { return m_folder; }
    QByteArray copyPath(const QByteArray &taskFilePath) const;

    // Writes the task's copy, atomically. Answers whether it was written.
    bool keep(const QByteArray &taskFilePath, const QByteArray &text) const;
    // Removes the task's copy, if there is one.
    void drop(const QByteArray &taskFilePath) const;
    // The task's copy when it is newer than the task file. A copy that is not is out of date
    // (the file was written since) and is removed.
    std::optional<QByteArray> newerCopy(const QByteArray &taskFilePath) const;

private:
    QByteArray m_folder; // with a trailing '/'
};

// Where the program keeps them: the user's state folder's "tempoly".
QByteArray recoveryFolder();
