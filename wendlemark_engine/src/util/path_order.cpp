#include "util/path_order.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wendlemark {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One character of a string as a key that orders like its UTF-16 code units:
// a BMP character is its unit in the high half, a supplementary character
// its surrogate pair. A byte that does not start a well-formed sequence
// (overlong forms and encoded surrogates included) is a character of its
// own, ordered after every valid one. Comparing strings key by key is
// therefore a strict total order, whatever bytes they hold.
struct Key {
    std::uint32_t value;
    std::size_t length;
};

Key keyAt(std::string_view s, std::size_t i) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80) return {static_cast<std::uint32_t>(c0) << 16, 1};
    const Key invalid{0xFFFF0001u + c0, 1};
    std::size_t len;
    std::uint32_t cp;
    std::uint32_t min;
    if ((c0 & 0xE0) == 0xC0) { len = 2; cp = c0 & 0x1F; min = 0x80; }
    else if ((c0 & 0xF0) == 0xE0) { len = 3; cp = c0 & 0x0F; min = 0x800; }
    else if ((c0 & 0xF8) == 0xF0) { len = 4; cp = c0 & 0x07; min = 0x10000; }
    else return invalid;
    if (i + len > s.size()) return invalid;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (!isContinuation(c)) return invalid;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid;
    if (cp < 0x10000) return {cp << 16, len};
    const std::uint32_t v = cp - 0x10000;
    return {((0xD800 + (v >> 10)) << 16) | (0xDC00 + (v & 0x3FF)), len};
}

// The index of the first byte where a and b differ, or n when their first n
// bytes agree; compares eight bytes at a time.
std::size_t firstDifference(std::string_view a, std::string_view b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t wa;
        std::uint64_t wb;
        std::memcpy(&wa, a.data() + i, 8);
        std::memcpy(&wb, b.data() + i, 8);
        if (wa != wb) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

bool utf16Less(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const std::size_t i0 = firstDifference(a, b, n);
    if (i0 == n) {
        if (a.size() == b.size()) return false;
        // One is a prefix of the other: the shorter comes first unless it
        // ends inside a character that the longer one completes.
        const std::string_view longer = a.size() > b.size() ? a : b;
        if (static_cast<unsigned char>(longer[n]) < 0x80) return a.size() < b.size();
    } else {
        const auto ca = static_cast<unsigned char>(a[i0]);
        const auto cb = static_cast<unsigned char>(b[i0]);
        // An ASCII byte is never part of another character, so ASCII against
        // ASCII decides by itself, as in every other order.
        if (ca < 0x80 && cb < 0x80) return ca < cb;
    }
    std::size_t i = i0;
    // Both strings agree before i. Step back to a byte that is not a
    // continuation byte: no character covers it from further left, so both
    // strings split into the same characters up to there. (A string that
    // ends inside a character the other completes must be compared too.)
    const auto continues = [](std::string_view s, std::size_t k) {
        return k < s.size() && isContinuation(static_cast<unsigned char>(s[k]));
    };
    while (i > 0 && (continues(a, i) || continues(b, i))) --i;
    while (i < a.size() && i < b.size()) {
        const Key ka = keyAt(a, i);
        const Key kb = keyAt(b, i);
        if (ka.value != kb.value) return ka.value < kb.value;
        i += ka.length;  // equal keys cover equal bytes
    }
    return i >= a.size() && i < b.size();
}

}  // namespace wendlemark
