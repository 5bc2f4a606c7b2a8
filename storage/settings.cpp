// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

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
    { "Min", &Settings::minimizeOnRun, true },
    { "Close", &Settings::exitAfterRun, true },
    { "OnTime", &Settings::autoRunLastTask, false },
    { "Disp", &Settings::showRunWindow, true },
    { "Time", &Settings::autoRunDelay, qint32(5) },
    { "Last", &Settings::lastTask, QByteArrayView() },
} };

// Numbers follow the rules of a task's delay; anything else, an empty value included, gives the
// default.
qint32 readInteger(const IniFile &file, QByteArrayView key, qint32 defaultValue)
{
    qint32 value = 0;
    if (parseDelayToken(file.value(section, key), value))
        return value;
    return defaultValue;
}

bool readBoolean(const IniFile &file, QByteArrayView key, bool defaultValue)
{
    return readInteger(file, key, defaultValue ? 1 : 0) != 0;
}

// Reads one option into settings; a boolean and a number with their defaults, text as it is.
void read(const IniFile &file, const Setting &setting, Settings &settings)
{
    std::visit(
        [&](auto field) {
            using Value = std::remove_reference_t<decltype(settings.*field)>;
            if constexpr (std::is_same_v<Value, bool>)
                settings.*field
                    = readBoolean(file, setting.key, std::get<bool>(setting.defaultValue));
            else if constexpr (std::is_same_v<Value, qint32>)
                settings.*field
                    = readInteger(file, setting.key, std::get<qint32>(setting.defaultValue));
            else
                settings.*field = file.value(section, setting.key);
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
    const IniFile file(settingsFilePath(folder));
    Settings settings;
    for (const Setting &setting : table)
        read(file, setting, settings);
    return settings;
}

bool readShowRunWindow(const TaskFolder &folder)
{
    Settings settings;
    read(IniFile(settingsFilePath(folder)), settingOf(&Settings::showRunWindow), settings);
    return settings.showRunWindow;
}

void writeSettings(
    const TaskFolder &folder, const Settings &settings, const std::optional<QByteArray> &last)
{
    const QByteArray path = settingsFilePath(folder);
    // A user's settings folder is made on the first write; when it cannot be, the write says so.
    (void)FileSystem::makeFolders(folder.settingsPath());
    IniFile file(path);
    bool written = file.isReadable();
    for (const Setting &setting : table) {
        if (!written)
            break;
        const bool isLastTask = setting.field == decltype(setting.field)(&Settings::lastTask);
        // The last task is kept as it was when no task is selected. The writer refuses a value
        // with a line break, which would add lines of its own, and then nothing is written.
        if (!isLastTask || last)
            written = file.setValue(section, setting.key,
                isLastTask ? QByteArrayView(*last) : QByteArrayView(valueText(setting, settings)));
    }
    if (!written || !file.save())
        throw Error(QStringLiteral("Unable to write to ") + decodeFileName(path));
}
