#include "app/settingsbinding.h"

#include "app/updown.h"
#include "storage/settings.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

template<typename T> T *controlOf(const QWidget &window, const Setting &setting)
{
    T *control = window.findChild<T *>(QLatin1StringView(setting.control));
    Q_ASSERT(control);
    return control;
}

} // namespace

void showSettings(QWidget &window, const Settings &settings)
{
    for (const Setting &setting : settingsTable()) {
        if (!setting.control)
            continue;
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(settings.*field)>;
                if constexpr (std::is_same_v<Value, bool>) {
                    controlOf<QCheckBox>(window, setting)->setChecked(settings.*field);
                } else if constexpr (std::is_same_v<Value, qint32>) {
                    // The number as it was read, in the edit box, out of the arrows' range too.
                    auto *arrows = controlOf<UpDown>(window, setting);
                    arrows->associate()->setText(QString::number(settings.*field));
                    arrows->setPosition(settings.*field);
                }
            },
            setting.field);
    }
}

Settings shownSettings(const QWidget &window)
{
    Settings settings;
    settings.lastTask.clear();
    for (const Setting &setting : settingsTable()) {
        if (!setting.control)
            continue;
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(settings.*field)>;
                if constexpr (std::is_same_v<Value, bool>)
                    settings.*field = controlOf<QCheckBox>(window, setting)->isChecked();
                else if constexpr (std::is_same_v<Value, qint32>)
                    settings.*field = controlOf<UpDown>(window, setting)->position();
            },
            setting.field);
    }
    return settings;
}
