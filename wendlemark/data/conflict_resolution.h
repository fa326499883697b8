#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "util/enum_names.h"

namespace wendlemark {

// The user's choice for one conflict copy; stored by name with the resolved row.
enum class ConflictResolution { keepTheirs, keepMine, keepBoth };

inline constexpr std::array<std::string_view, 3> kConflictResolutionNames = {
    "keepTheirs", "keepMine", "keepBoth"};

constexpr std::string_view toName(ConflictResolution v) {
    return enumName(kConflictResolutionNames, v);
}
inline std::optional<ConflictResolution> conflictResolutionFromName(std::string_view name) {
    return enumFromName<ConflictResolution>(kConflictResolutionNames, name);
}

}  // namespace wendlemark
