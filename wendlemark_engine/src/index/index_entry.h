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

// An upload of this device that began and was never seen to finish. Until
// it is, the remote copy at that path may be the upload cut short (a server
// that writes a body straight into the target, an upload cancelled, a
// program killed), which must never read as someone else's edit.
struct UnfinishedUpload {
    std::string relPath;
    // The largest local size an attempt sent: a cut-short copy is no longer.
    std::int64_t localSize = 0;
    // The index row's remoteRef when the upload began (absent: no row, or a
    // row without one). A row written since (a download, a delete) leaves a
    // different one, and the mark then no longer speaks for the path.
    std::optional<std::string> baseRef;
};

}  // namespace wendlemark
