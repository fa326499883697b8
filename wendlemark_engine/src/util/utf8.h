// UTF-8 helpers shared by the glob matcher and the JSON writers.
//
// File names on disk are bytes, not necessarily valid UTF-8. The decoder here
// never fails: a byte that does not begin a well-formed sequence becomes a
// unit of its own (kInvalidByteBase + the byte), so every byte string splits
// into units in exactly one way and an ill-formed name still compares equal to
// itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendlemark::utf8 {

// Units at and above this value stand for single bytes that are not part of a
// well-formed sequence; they never collide with a code point.
inline constexpr char32_t kInvalidByteBase = 0x110000;

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Unit {
    char32_t value;      // a code point, or kInvalidByteBase + byte
    std::size_t length;  // bytes consumed, 1..4
};

// Length of the well-formed sequence at s[i] (1..4), or 0 when the bytes there
// are not one (overlong forms, surrogates and values above U+10FFFF are not).
// Requires i < s.size().
std::size_t wellFormedLength(std::string_view s, std::size_t i) noexcept;

// The unit at s[i]. Requires i < s.size().
inline Unit decode(std::string_view s, std::size_t i) noexcept {
    const auto c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80)
        return {c0, 1};
    const std::size_t n = wellFormedLength(s, i);
    if (n == 0)
        return {kInvalidByteBase + c0, 1};
    char32_t cp = c0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, n};
}

// Appends the UTF-8 form of a unit (an invalid-byte unit appends its byte).
void append(std::string& out, char32_t unit);

bool isValid(std::string_view s) noexcept;

// s with every ill-formed subsequence replaced by U+FFFD: one replacement for
// each maximal subpart, the practice Unicode recommends (and what browsers
// and most JSON encoders do).
std::string toValid(std::string_view s);

}  // namespace wendlemark::utf8
