// What both differs take besides the provider's capabilities: the three
// sides the run prepared (excluded paths already removed) and the local hash.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "diff/compared_sides.h"
#include "index/index_store.h"
#include "model/local_entry.h"
#include "model/remote_entry.h"

namespace wendlemark {

using LocalMap = std::unordered_map<std::string, LocalEntry>;
using RemoteMap = std::unordered_map<std::string, RemoteEntry>;
using PathSet = std::unordered_set<std::string>;
// This device's uploads that began and were not seen to finish, by path.
using UnfinishedUploadMap = std::map<std::string, UnfinishedUpload, std::less<>>;

// The three sides as maps, for callers that build them by hand: the same
// entries in the compact table, with every path of `excluded` marked
// excluded (but left on the sides that hold it).
ComparedSides comparedSidesOf(const LocalMap& local, const RemoteMap& remote, const IndexMap& index,
                              const PathSet& excluded = {});

// The lower-case hex MD5 of the local file at a relative path, computed when
// called (the run reads the file under the pairing's root). May throw: a file
// that vanished or cannot be read ends the comparison with that error.
using HashLocal = std::function<std::string(const std::string& relPath)>;

}  // namespace wendlemark
