#pragma once

#include <QByteArray>
#include <QString>

// The folder of the executable itself, with a trailing '/'.
QString TaskFolder();

// TaskFolder, the task name and ".lst".
QString TaskFilePath(const QString &name);
