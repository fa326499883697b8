#include "util/path_order.h"

#include <cstddef>
#include <cstdint>

namespace wendlemark {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the code point starting at s[i]; returns -1 for an invalid sequence.
std::int32_t decodeAt(std::string_view s, std::size_t i) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::int32_t cp;
    if (c0 < 0x80) return c0;
    if ((c0 & 0xE0) == 0xC0) { len = 2; cp = c0 & 0x1F; }
    else if ((c0 & 0xF0) == 0xE0) { len = 3; cp = c0 & 0x0F; }
    else if ((c0 & 0xF8) == 0xF0) { len = 4; cp = c0 & 0x07; }
    else return -1;
    if (i + len > s.size()) return -1;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (!isContinuation(c)) return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp;
}

// The first UTF-16 code unit of a code point.
std::int32_t firstUnit(std::int32_t cp) {
    return cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
}

}  // namespace

bool utf16Less(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) return a.size() < b.size();
    // Both strings agree before i; step back to the start of the character
    // that differs (the shared continuation bytes belong to it).
    std::size_t start = i;
    while (start > 0 && (isContinuation(static_cast<unsigned char>(a[start])) ||
                         isContinuation(static_cast<unsigned char>(b[start])))) {
        --start;
    }
    const std::int32_t ca = decodeAt(a, start);
    const std::int32_t cb = decodeAt(b, start);
    if (ca < 0 || cb < 0) {
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    const std::int32_t ua = firstUnit(ca);
    const std::int32_t ub = firstUnit(cb);
    if (ua != ub) return ua < ub;
    return ca < cb;  // same high surrogate: the low surrogates follow code point order
}

}  // namespace wendlemark
