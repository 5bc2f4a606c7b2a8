#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class TaskFolder;

// The options kept in "Tempoly.ini" in the task folder's settings folder, section "Set".
struct Settings
{
    bool Min = true; // minimise when a run starts from the editor
    bool Close = true; // end the program after the last item
    bool OnTime = false; // start the last task automatically after start-up
    bool Disp = true; // show the interrupt window in command-line mode
    qint32 Time = 5; // seconds before the automatic start
    QByteArray Last; // the name of the task selected when the program last closed, as bytes
};

// The settings file's full path.
QByteArray settingsFilePath(const TaskFolder &folder);

// Reads Min, Time, Close, OnTime, Last and Disp, each with its default.
Settings readSettings(const TaskFolder &folder);

// Reads Disp alone.
bool ReadDisp(const TaskFolder &folder);

// Writes Min, Close, OnTime, Disp and Time, then Last when a task name is given.
// Throws Error("Unable to write to <path>") when a write is refused, and for a task name holding
// a CR or LF, which would add lines of its own to the file; later keys are not written.
void writeSettings(
    const TaskFolder &folder, const Settings &settings, const std::optional<QByteArray> &last);
