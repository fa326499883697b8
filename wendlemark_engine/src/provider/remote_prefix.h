#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wendlemark {

// A pairing's remote folder as every provider uses it: white space trimmed at
// both ends, split at "/", empty segments dropped, joined with "/". So
// " /photos//2024/ " becomes "photos/2024" and a prefix of only slashes or
// blanks becomes "". No other segment is changed: "." and ".." mean nothing
// special here (setup import refuses them before they get this far).
std::string normalizeRemotePrefix(std::string_view prefix);

// The non-empty "/"-separated segments of a path, in order.
std::vector<std::string_view> nonEmptySegments(std::string_view path);
// The segments joined with "/".
std::string joinSegments(const std::vector<std::string_view>& segments);

}  // namespace wendlemark
