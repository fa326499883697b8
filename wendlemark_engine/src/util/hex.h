// Lower-case hexadecimal, as every digest and random name of the system is
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wendlemark {

// Two lower-case hex digits per byte, in order.
std::string toLowerHex(const void* bytes, std::size_t size);
// The 16 digits of a 64-bit value, most significant first.
std::string toLowerHex(std::uint64_t value);

constexpr bool isHexDigit(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether the text is made of lower-case hex digits only (an empty text is).
constexpr bool isLowerHex(std::string_view text) noexcept {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

}  // namespace wendlemark
