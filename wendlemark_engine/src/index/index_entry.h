#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wendlemark {

// One row of the sync index: a file's state at its last successful sync.
struct IndexEntry {
    std::string relPath;
    std::int64_t localSize = 0;
    std::int64_t localMtime = 0;             // microseconds since the epoch (column local_mtime_ms)
    std::optional<std::string> contentHash;  // lower-case hex MD5 of the local content
    std::optional<std::string> remoteRef;    // the remote version token
    std::int64_t lastSyncedAtMs = 0;
};

}  // namespace wendlemark
