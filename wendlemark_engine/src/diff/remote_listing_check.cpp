#include "diff/remote_listing_check.h"

#include <string>

#include "scan/rel_path.h"
#include "util/errors.h"

namespace wendlemark {

void checkRemoteListing(const std::vector<RemoteEntry>& listing) {
    constexpr int kNamed = 3;
    std::string named;
    int found = 0;
    for (const RemoteEntry& entry : listing) {
        if (isSafeRelPath(entry.relPath))
            continue;
        if (found > 0)
            named += ", ";
        named += entry.relPath;
        if (++found == kNamed)
            break;
    }
    if (found > 0)
        throw StateError(std::string(kUnsafeRemoteListingMessage) + named);
}

}  // namespace wendlemark
