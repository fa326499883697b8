#pragma once

#include <cstdint>
#include <string>

namespace wendlemark {

// One open conflict of a pairing: the file (which holds the remote version)
// and the conflict copy a run put beside it.
struct ConflictRow {
    std::int64_t id = 0;  // row id in the conflicts table
    std::string relPath;
    std::string conflictRelPath;
};

}  // namespace wendlemark
