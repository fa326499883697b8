#pragma once

#include <string_view>

#include "provider/remote_layout.h"

namespace wendlemark {

// The engine's own files, kept out of every sync on both sides: the metadata
// folder at the pairing root and the temporary files that downloads write.
// Comparisons are exact, letter case included.
struct IgnoreRules {
    static constexpr std::string_view kMetadataDir = remote_layout::kMetadataDir;
    static constexpr std::string_view kTempSuffix = remote_layout::kTemporarySuffix;

    // True when the path ends with the temporary suffix or lies under the
    // metadata folder.
    static bool ignoresFile(std::string_view relPath) noexcept;

    // True when the path is the metadata folder or lies below it. Only the
    // root's folder counts: a folder of that name deeper in the tree is
    // ordinary content.
    static bool underMetadataDir(std::string_view relPath) noexcept;
};

}  // namespace wendlemark
