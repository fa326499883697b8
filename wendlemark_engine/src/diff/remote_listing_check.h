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
// offending paths in listing order (as printableName writes them), joined
// with ", ".
void checkRemoteListing(const std::vector<RemoteEntry>& listing);

// For providers that walk a folder tree: refuses a folder before it is
// entered when no file inside it could have a safe path (a "." or ".."
// segment, or past the depth or length limits of isSafeRelPath), so that a
// storage whose folder lists itself as its own child cannot keep the walk
// going. Throws the same StateError, naming the folder.
void checkListedFolder(std::string_view folderRelPath);

}  // namespace wendlemark
