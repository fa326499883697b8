#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wendlemark {

// An HTTP-date in any of the three forms of RFC 7231 (IMF-fixdate such as
// "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete RFC 850 and asctime forms),
// as milliseconds since the epoch; none when the text is no such date.
std::optional<std::int64_t> parseHttpDateMs(std::string_view text);

}  // namespace wendlemark
