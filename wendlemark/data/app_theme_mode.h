/*
 * Pairs each theme mode with its text name, converting both ways through one array that must list
 * the names in the enumerators' order.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "util/enum_names.h"

namespace wendlemark {

enum class AppThemeMode { system, light, dark };

inline constexpr std::array<std::string_view, 3> kAppThemeModeNames = {"system", "light", "dark"};

constexpr std::string_view toName(AppThemeMode v) {
    return enumName(kAppThemeModeNames, v);
}
inline std::optional<AppThemeMode> appThemeModeFromName(std::string_view name) {
    return enumFromName<AppThemeMode>(kAppThemeModeNames, name);
}

}  // namespace wendlemark
