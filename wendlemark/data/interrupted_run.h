// The failure text of a run that was cut short before it could record its
// end (a quit, a crash, a kill, a power loss). Stored as the run's one
// failure message; the sync-error mappers recognise the whole text.
#pragma once

#include <string_view>

namespace wendlemark {

inline constexpr std::string_view kRunInterruptedText =
    "The run was interrupted before it finished";

}  // namespace wendlemark
