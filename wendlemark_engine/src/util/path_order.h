#pragma once

#include <string_view>

namespace wendlemark {

// Orders UTF-8 paths by their UTF-16 code units, one by one. This differs
// from byte order only where a character beyond U+FFFF (a surrogate pair in
// UTF-16) meets one in U+E000..U+FFFF. A byte that is not part of valid
// UTF-8 (local file names may hold any bytes) counts as a character of its
// own after every valid one, so the order stays strict and total for sorting.
bool utf16Less(std::string_view a, std::string_view b) noexcept;

struct Utf16PathLess {
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return utf16Less(a, b);
    }
};

}  // namespace wendlemark
