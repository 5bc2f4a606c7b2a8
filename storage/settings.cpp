#include "storage/settings.h"

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/inifile.h"
#include "storage/delay.h"
#include "storage/taskfolder.h"
#include "storage/textcodec.h"

#include <array>

namespace {

constexpr QByteArrayView section = "Set";

const std::array<Setting, 6> table { {
    { "Min", &Settings::minimizeOnRun, true, "CheckBox2" },
    { "Close", &Settings::exitAfterRun, true, "CheckBox1" },
    { "OnTime", &Settings::autoRunLastTask, false, "CheckBox3" },
    { "Disp", &Settings::showRunWindow, true, "CheckBox4" },
    { "Time", &Settings::autoRunDelay, qint32(5), "UpDown1" },
    { "Last", &Settings::lastTask, QByteArrayView(), nullptr },
} };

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

// Reads one option into settings; a boolean and a number with their defaults, text as it is.
void read(const QByteArray &path, const Setting &setting, Settings &settings)
{
    std::visit(
        [&](auto field) {
            using Value = std::remove_reference_t<decltype(settings.*field)>;
            if constexpr (std::is_same_v<Value, bool>)
                settings.*field
                    = readBoolean(path, setting.key, std::get<bool>(setting.defaultValue));
            else if constexpr (std::is_same_v<Value, qint32>)
                settings.*field
                    = readInteger(path, setting.key, std::get<qint32>(setting.defaultValue));
            else
                settings.*field = readIniValue(path, section, setting.key);
        },
        setting.field);
}

QByteArray valueText(const Setting &setting, const Settings &settings)
{
    return std::visit(
        [&](auto field) -> QByteArray {
            using Value = std::remove_cvref_t<decltype(settings.*field)>;
            if constexpr (std::is_same_v<Value, bool>)
                return settings.*field ? "1" : "0";
            else if constexpr (std::is_same_v<Value, qint32>)
                return QByteArray::number(settings.*field);
            else
                return settings.*field;
        },
        setting.field);
}

const Setting &settingOf(bool Settings::*field)
{
    for (const Setting &setting : table) {
        if (setting.field == decltype(setting.field)(field))
            return setting;
    }
    Q_UNREACHABLE();
}

} // namespace

Settings::Settings()
{
    for (const Setting &setting : table) {
        std::visit(
            [&](auto field) {
                using Value = std::remove_reference_t<decltype(this->*field)>;
                if constexpr (std::is_same_v<Value, QByteArray>)
                    this->*field = std::get<QByteArrayView>(setting.defaultValue).toByteArray();
                else
                    this->*field = std::get<Value>(setting.defaultValue);
            },
            setting.field);
    }
}

std::span<const Setting> settingsTable()
{
    return table;
}

QByteArray settingsFilePath(const TaskFolder &folder)
{
    return folder.settingsPath() + "Tempoly.ini";
}

Settings readSettings(const TaskFolder &folder)
{
    const QByteArray path = settingsFilePath(folder);
    Settings settings;
    for (const Setting &setting : table)
        read(path, setting, settings);
    return settings;
}

bool readShowRunWindow(const TaskFolder &folder)
{
    Settings settings;
    read(settingsFilePath(folder), settingOf(&Settings::showRunWindow), settings);
    return settings.showRunWindow;
}

void writeSettings(
    const TaskFolder &folder, const Settings &settings, const std::optional<QByteArray> &last)
{
    const QByteArray path = settingsFilePath(folder);
    // A user's settings folder is made on the first write; when it cannot be, the write says so.
    (void)FileSystem::makeFolders(folder.settingsPath());
    for (const Setting &setting : table) {
        if (setting.field == decltype(setting.field)(&Settings::lastTask)) {
            // The last task is kept as it was when no task is selected.
            if (last)
                write(path, setting.key, *last);
            continue;
        }
        write(path, setting.key, valueText(setting, settings));
    }
}
