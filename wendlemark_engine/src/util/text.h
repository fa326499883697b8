// Small text helpers shared by every package: trimming with a named set of
// blanks, ASCII case, the decimal digits that readers of outside input
// accept, and names from outside as messages quote them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

// The sets of blank characters that trimmed() removes. Each reader of outside
// text names the set its format defines, so that one reader never trims what
// another keeps by accident.
namespace blanks {
// The C locale's white space: space, tab, line feed, carriage return, form
// feed and vertical tab (what a user may type around a setting).
inline constexpr std::string_view kAscii = " \t\n\r\f\v";
// XML's white space, which is also what surrounds a line of pasted text:
// space, tab, line feed and carriage return.
inline constexpr std::string_view kXml = " \t\n\r";
// HTTP's optional white space around header fields and parameters: space and
// tab.
inline constexpr std::string_view kHttp = " \t";
}  // namespace blanks

// The text without the characters of `blankSet` at either end.
constexpr std::string_view trimmed(std::string_view text,
                                   std::string_view blankSet = blanks::kAscii) noexcept {
    const std::size_t first = text.find_first_not_of(blankSet);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(blankSet);
    return text.substr(first, last - first + 1);
}

constexpr char toLowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal when the texts differ at most in the case of ASCII letters.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    }
    return true;
}

// The text with its ASCII letters in lower case; other bytes stay.
std::string toLowerAscii(std::string_view text);

constexpr bool isAsciiDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// A decimal integer with an optional sign and white space (blanks::kAscii)
// around it; none for anything else, the empty text included, and for values
// beyond 64 bits.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

// A name from outside (a remote file name, a path that holds one) as every
// message quotes it: control characters (C0 with NUL, DEL, and C1 encoded
// as UTF-8) become "\n", "\r", "\t" or "\u" and four hexadecimal digits.
// An error's text is read as a C string and stored by its first line, so a
// NUL or a line break in a name would cut off the text after it. Every other
// byte stays as it is, backslashes and invalid UTF-8 included.
std::string printableName(std::string_view name);

}  // namespace wendlemark
