#pragma once

#include <string_view>

namespace wendlemark {

// Whether a relative path can be joined below a root without leaving it:
// not empty, no leading "/", no "\", and split at "/" no segment that is
// empty, "." or "..". Remote listings must pass it; local names come from the
// file system and are not tested.
bool isSafeRelPath(std::string_view relPath) noexcept;

}  // namespace wendlemark
