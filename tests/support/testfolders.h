// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "storage/recoverycopies.h"
#include "storage/taskfolder.h"
#include "support/files.h"

#include <QFile>
#include <QString>

// The folder that holds a test's tasks and settings: the process's scratch folder.
inline const TaskFolder &testTaskFolder()
{
    static const TaskFolder folder(scratchFolder());
    return folder;
}

// Empties the test's task folder of everything in it, and the copies of unsaved text with it,
// and answers its path, with a trailing '/'.
inline QString cleanTaskFolder()
{
    emptyFolder(testTaskFolder().path());
    emptyFolder(recoveryFolder());
    return QFile::decodeName(testTaskFolder().path());
}
