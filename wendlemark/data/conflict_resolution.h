#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

// The note of the activity record that counts resolved conflicts: "resolved
// 1 conflict", "resolved 3 conflicts". Stored in this English form; the run
// history recognises it and shows it in the interface's language.
inline std::string conflictResolutionNote(std::int64_t count) {
    return "resolved " + std::to_string(count) + (count == 1 ? " conflict" : " conflicts");
}

}  // namespace wendlemark
