// The short form of an error text that the application stores and shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendlemark {

// The first line of `text` (everything before the first line feed), cut to
// at most `maxUnits` UTF-16 code units, the measure the screens lay text out
// in. A character that needs two units and would straddle the cut is left
// out whole, so the cut never leaves half a surrogate pair. Bytes that are
// not UTF-8 count one unit each and are kept as they are.
std::string shortErrorText(std::string_view text, std::size_t maxUnits);

}  // namespace wendlemark
