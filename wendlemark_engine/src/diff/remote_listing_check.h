#pragma once

#include <string_view>
#include <vector>

#include "model/remote_entry.h"

namespace wendlemark {

inline constexpr std::string_view kUnsafeRemoteListingMessage =
    "Remote listing contains unsafe paths, refusing to sync: ";

// Refuses a listing before anything is planned from it: a path that could
// escape the local root (or that no local file could carry) would otherwise
// become a download target. Every entry counts, also those the run would
// ignore or filter out afterwards. Throws StateError naming the first three
// offending paths in listing order, joined with ", ".
void checkRemoteListing(const std::vector<RemoteEntry>& listing);

}  // namespace wendlemark
