#include "storage/settings.h"

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/inifile.h"
#include "storage/delay.h"
#include "storage/taskfolder.h"
#include "storage/textcodec.h"

namespace {

constexpr QByteArrayView section = "Set";

// Numbers follow the rules of a task's delay; anything else, an empty value included, gives the
// default.
qint32 readInteger(const QByteArray &path, QByteArrayView key, qint32 defaultValue)
{
    qint32 value = 0;
    if (parseDelayToken(readIniValue(path, section, key), value))
        return value;
    return defaultValue;
}

bool readBoolean(const QByteArray &path, QByteArrayView key, bool defaultValue)
{
    return readInteger(path, key, defaultValue ? 1 : 0) != 0;
}

void write(const QByteArray &path, QByteArrayView key, QByteArrayView value)
{
    // The profile writer also refuses a value with a line break, which would add lines of its own.
    if (!writeIniValue(path, section, key, value))
        throw Error(QStringLiteral("Unable to write to ") + decodeFileName(path));
}

QByteArrayView boolText(bool value)
{
    return value ? "1" : "0";
}

} // namespace

QByteArray settingsFilePath(const TaskFolder &folder)
{
    return folder.settingsPath() + "Tempoly.ini";
}

Settings readSettings(const TaskFolder &folder)
{
    const QByteArray path = settingsFilePath(folder);
    const Settings defaults;
    Settings settings;
    settings.Min = readBoolean(path, "Min", defaults.Min);
    settings.Time = readInteger(path, "Time", defaults.Time);
    settings.Close = readBoolean(path, "Close", defaults.Close);
    settings.OnTime = readBoolean(path, "OnTime", defaults.OnTime);
    settings.Last = readIniValue(path, section, "Last");
    settings.Disp = readBoolean(path, "Disp", defaults.Disp);
    return settings;
}

bool ReadDisp(const TaskFolder &folder)
{
    return readBoolean(settingsFilePath(folder), "Disp", Settings().Disp);
}

void writeSettings(
    const TaskFolder &folder, const Settings &settings, const std::optional<QByteArray> &last)
{
    const QByteArray path = settingsFilePath(folder);
    // A user's settings folder is made on the first write; when it cannot be, the write says so.
    (void)FileSystem::makeFolders(folder.settingsPath());
    write(path, "Min", boolText(settings.Min));
    write(path, "Close", boolText(settings.Close));
    write(path, "OnTime", boolText(settings.OnTime));
    write(path, "Disp", boolText(settings.Disp));
    write(path, "Time", QByteArray::number(settings.Time));
    if (last)
        write(path, "Last", *last);
}
