/*
 * Converts sync directions to their text names and back through one array, which must list the
 * names in the order of the enumerators.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "util/enum_names.h"

namespace wendlemark {

enum class SyncDirection { push, pull, twoWay };

inline constexpr std::array<std::string_view, 3> kSyncDirectionNames = {"push", "pull", "twoWay"};

constexpr std::string_view toName(SyncDirection v) {
    return enumName(kSyncDirectionNames, v);
}
inline std::optional<SyncDirection> syncDirectionFromName(std::string_view name) {
    return enumFromName<SyncDirection>(kSyncDirectionNames, name);
}

}  // namespace wendlemark
