/*
 * Splits byte strings into UTF-8 sequences and checks, writes and repairs them. One scanner,
 * reach(), decides what is well formed; validation, the length query and the repair all rest on
 * it, so they agree on where a sequence ends. No function keeps state between calls, and callers
 * move through a string by the lengths they get back.
 */
#include "util/utf8.h"

namespace wendlemark::utf8 {
namespace {

// How far a well-formed prefix reaches from s[i]: the number of bytes that
// belong to the (possibly truncated) sequence there, and whether it is complete.
struct Reach {
    // At least 1 even when incomplete, so a loop that adds it moves forward.
    std::size_t length;
    bool complete;
};

// The first byte fixes the length and the range of the second byte. Requires i < s.size(), as s[i]
// is read unchecked.
Reach reach(std::string_view s, std::size_t i) noexcept {
    const auto c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80)
        return {1, true};
    std::size_t need;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        need = 2;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        need = 3;
        if (c0 == 0xE0)
            lo = 0xA0;  // no overlong forms
        if (c0 == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        need = 4;
        if (c0 == 0xF0)
            lo = 0x90;  // no overlong forms
        if (c0 == 0xF4)
            hi = 0x8F;  // nothing above U+10FFFF
    } else {
        // A lone continuation byte, 0xC0, 0xC1 or a byte above 0xF4 cannot start a sequence.
        return {1, false};
    }
    for (std::size_t k = 1; k < need; ++k) {
        if (i + k >= s.size())
            return {k, false};
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (c < lo || c > hi)
            return {k, false};
        // Only the second byte has a narrowed range; later ones may be 0x80 to 0xBF.
        lo = 0x80;
        hi = 0xBF;
    }
    return {need, true};
}

}  // namespace

std::size_t wellFormedLength(std::string_view s, std::size_t i) noexcept {
    const Reach r = reach(s, i);
    return r.complete ? r.length : 0;
}

void append(std::string& out, char32_t unit) {
    // Must come first: these units lie above the code points and would otherwise be written as
    // four bytes.
    if (unit >= kInvalidByteBase) {
        out.push_back(static_cast<char>(unit - kInvalidByteBase));
    } else if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else if (unit < 0x10000) {
        // U+20AC gives 0xE2 0x82 0xAC: the top 4 bits, then 6 and 6.
        out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (unit >> 18)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

bool isValid(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = wellFormedLength(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string toValid(std::string_view s) {
    if (isValid(s))
        return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        const Reach r = reach(s, i);
        if (r.complete) {
            out.append(s.substr(i, r.length));
        } else {
            append(out, kReplacementCharacter);
        }
        // A truncated sequence is skipped whole: 0xE2 0x82 before "A" gives one U+FFFD and then
        // "A". The surrogate form 0xED 0xA0 0x80 breaks at its second byte and gives three.
        i += r.length;
    }
    return out;
}

}  // namespace wendlemark::utf8
