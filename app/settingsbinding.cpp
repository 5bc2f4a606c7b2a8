// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/settingsbinding.h"

#include "app/updown.h"
#include "storage/settings.h"

#include <QCheckBox>
#include <QLineEdit>

#include <array>
#include <variant>

namespace {

// Each option the editor shows and the objectName of its control; the last task has none, the
// tabs show it.
struct Binding
{
    std::variant<bool Settings::*, qint32 Settings::*> field;
    const char *control;
};

const std::array<Binding, 5> bindings { {
    { &Settings::minimizeOnRun, "CheckBox2" },
    { &Settings::exitAfterRun, "CheckBox1" },
    { &Settings::autoRunLastTask, "CheckBox3" },
    { &Settings::showRunWindow, "CheckBox4" },
    { &Settings::autoRunDelay, "UpDown1" },
} };

template<typename T> T *controlOf(const QWidget &window, const Binding &binding)
{
    T *control = window.findChild<T *>(QLatin1StringView(binding.control));
    Q_ASSERT(control);
    return control;
}

} // namespace

void showSettings(QWidget &window, const Settings &settings)
{
    for (const Binding &binding : bindings) {
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(settings.*field)>;
                if constexpr (std::is_same_v<Value, bool>) {
                    controlOf<QCheckBox>(window, binding)->setChecked(settings.*field);
                } else {
                    // The number as it was read, in the edit box, out of the arrows' range too.
                    auto *arrows = controlOf<UpDown>(window, binding);
                    arrows->associate()->setText(QString::number(settings.*field));
                    arrows->setPosition(settings.*field);
                }
            },
            binding.field);
    }
}

Settings shownSettings(const QWidget &window)
{
    Settings settings;
    settings.lastTask.clear();
    for (const Binding &binding : bindings) {
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(settings.*field)>;
                if constexpr (std::is_same_v<Value, bool>)
                    settings.*field = controlOf<QCheckBox>(window, binding)->isChecked();
                else
                    settings.*field = controlOf<UpDown>(window, binding)->position();
            },
            binding.field);
    }
    return settings;
}
