// Enumerations are stored and exchanged by value name, never by position.
// Each enumeration provides a table of its names in declaration order; these
// helpers turn values into names, names into values, and build the text form
// "<Type>.<value>".
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

template <typename E, std::size_t N>
constexpr std::string_view enumName(const std::array<std::string_view, N>& names, E value) {
    return names[static_cast<std::size_t>(value)];
}

template <typename E, std::size_t N>
constexpr std::optional<E> enumFromName(const std::array<std::string_view, N>& names,
                                        std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

inline std::string enumText(std::string_view typeName, std::string_view valueName) {
    std::string text(typeName);
    text += '.';
    text += valueName;
    return text;
}

}  // namespace wendlemark
