#pragma once

#include <cstdint>
#include <string>

namespace wendlemark {

// One regular file under the local root that the filter rules let through.
struct LocalEntry {
    std::string relPath;              // "/"-separated, relative to the local root
    std::int64_t size = 0;            // bytes
    std::int64_t modifiedMicros = 0;  // microseconds since the Unix epoch
};

}  // namespace wendlemark
