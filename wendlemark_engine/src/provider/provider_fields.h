// What the provider packages share to build their configurations from an
// account's field values; each package owns its field ids and its builder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

// The value of an account's field by id: the settings value, else the
// secrets value, else "" (an absent value and "" mean the same).
using FieldLookup = std::function<std::string(std::string_view id)>;

inline constexpr std::string_view kPortRangeMessage = "Must be between 1 and 65535";

// The port a field's text gives: none when the text holds no integer (the
// kind's default applies); an integer that no port can be fails with
// ArgumentError "Must be between 1 and 65535" (port) rather than reaching a
// connect call.
std::optional<int> portOf(std::string_view text);

}  // namespace wendlemark
