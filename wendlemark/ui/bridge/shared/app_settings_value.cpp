/*
 * Turns the theme mode and the language into text on each read, passing the view's length since it
 * need not be null-terminated.
 */
#include "ui/bridge/shared/app_settings_value.h"

#include <string_view>

namespace wendlemark {

namespace {

QString name(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

QString AppSettingsValue::themeMode() const {
    return name(toName(settings_.themeMode));
}

QString AppSettingsValue::locale() const {
    return name(toName(settings_.locale));
}

}  // namespace wendlemark
