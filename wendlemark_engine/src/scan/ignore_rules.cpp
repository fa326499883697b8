/*
 * Tells the engine's own files from user content by comparing path text alone.
 */
#include "scan/ignore_rules.h"

namespace wendlemark {

bool IgnoreRules::ignoresFile(std::string_view relPath) noexcept {
    return relPath.ends_with(kTempSuffix) || underMetadataDir(relPath);
}

bool IgnoreRules::underMetadataDir(std::string_view relPath) noexcept {
    if (!relPath.starts_with(kMetadataDir))
        return false;
    // The size test comes first, so the index stays in range; the "/" test rejects longer names
    // that merely begin alike.
    return relPath.size() == kMetadataDir.size() || relPath[kMetadataDir.size()] == '/';
}

}  // namespace wendlemark
