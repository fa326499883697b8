#include "util/path_order.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/utf8.h"

namespace wendlemark {
namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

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
    const utf8::Unit unit = utf8::decode(s, i);
    const char32_t cp = unit.value;
    if (cp >= utf8::kInvalidByteBase)
        return {0xFFFF0001u + (cp - utf8::kInvalidByteBase), 1};
    if (cp < 0x10000)
        return {static_cast<std::uint32_t>(cp) << 16, unit.length};
    const std::uint32_t v = cp - 0x10000;
    return {((0xD800 + (v >> 10)) << 16) | (0xDC00 + (v & 0x3FF)), unit.length};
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
        if (wa != wb)
            break;
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

}  // namespace

bool utf16Less(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const std::size_t i0 = firstDifference(a, b, n);
    if (i0 == n) {
        if (a.size() == b.size())
            return false;
        // One is a prefix of the other: the shorter comes first unless it
        // ends inside a character that the longer one completes.
        const std::string_view longer = a.size() > b.size() ? a : b;
        if (static_cast<unsigned char>(longer[n]) < 0x80)
            return a.size() < b.size();
    } else {
        const auto ca = static_cast<unsigned char>(a[i0]);
        const auto cb = static_cast<unsigned char>(b[i0]);
        // An ASCII byte is never part of another character, so ASCII against
        // ASCII decides by itself, as in every other order.
        if (ca < 0x80 && cb < 0x80)
            return ca < cb;
    }
    std::size_t i = i0;
    // Both strings agree before i. Step back to a byte that is not a
    // continuation byte: no character covers it from further left, so both
    // strings split into the same characters up to there. (A string that
    // ends inside a character the other completes must be compared too.)
    const auto continues = [](std::string_view s, std::size_t k) {
        return k < s.size() && isContinuation(static_cast<unsigned char>(s[k]));
    };
    while (i > 0 && (continues(a, i) || continues(b, i)))
        --i;
    while (i < a.size() && i < b.size()) {
        const Key ka = keyAt(a, i);
        const Key kb = keyAt(b, i);
        if (ka.value != kb.value)
            return ka.value < kb.value;
        i += ka.length;  // equal keys cover equal bytes
    }
    return i >= a.size() && i < b.size();
}

}  // namespace wendlemark
