/*
 * Reads and reshapes text from outside: it parses signed decimal integers, lowers ASCII letters
 * and escapes control characters in names. The functions share no state, and each returns a new
 * value and leaves its input alone. A number passes through trimming, one optional sign, the
 * digits and last a range check that depends on the sign.
 */
#include "util/text.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace wendlemark {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    text = trimmed(text, blanks::kAscii);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars would take a second sign ("+-1") or none of the digits; the
    // text must be digits only from here on.
    if (text.empty() || !isAsciiDigit(text.front()))
        return std::nullopt;
    // Read unsigned, because the magnitude of the smallest value, 9223372036854775808, is one more
    // than a signed 64-bit integer can hold.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // A value beyond 64 unsigned bits sets ec; "12a" sets no error but leaves end at the "a".
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > kMax)
            return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMax + 1)
        return std::nullopt;
    // Negating kMax + 1 as a signed number would overflow, so the minimum is returned directly.
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude);
}

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = toLowerAscii(c);
    return out;
}

std::string printableName(std::string_view name) {
    const auto escape = [](std::string& out, unsigned char c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
    };
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Unsigned, since a negative char would pass the test for values below 0x20.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            escape(out, c);
        } else if (c == 0xc2 && i + 1 < name.size() &&
                   static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
            // U+0080 to U+009F: NEL (U+0085) breaks lines as a line feed does.
            escape(out, static_cast<unsigned char>(name[++i]));
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace wendlemark
