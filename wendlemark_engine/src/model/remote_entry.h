#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wendlemark {

// One remote file as a provider reports it, from a listing or an upload.
struct RemoteEntry {
    std::string relPath;                      // relative to the remote root, "/"-separated
    std::int64_t size = 0;                    // 0 when the storage reports none
    std::optional<std::int64_t> modifiedMs;   // milliseconds since the epoch
    std::optional<std::string> checksum;      // lower-case hex MD5, only when the storage knows it
    std::optional<std::string> versionToken;  // compared for equality only
    // False when the storage reported no size (size is then 0): a download
    // can then not be checked against the listing.
    bool sizeKnown = true;
};

}  // namespace wendlemark
