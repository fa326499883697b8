/*
 * Defines the schedule kinds of a pairing and converts them to and from their text names, with an
 * unknown text giving no value.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "util/enum_names.h"

namespace wendlemark {

// When a pairing runs without the user asking.
enum class ScheduleKind { manual, interval, onChange };

// Keep the names in the order of the enumerators, one for each.
inline constexpr std::array<std::string_view, 3> kScheduleKindNames = {"manual", "interval",
                                                                       "onChange"};

constexpr std::string_view toName(ScheduleKind v) {
    return enumName(kScheduleKindNames, v);
}
inline std::optional<ScheduleKind> scheduleKindFromName(std::string_view name) {
    return enumFromName<ScheduleKind>(kScheduleKindNames, name);
}

}  // namespace wendlemark
