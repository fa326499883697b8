/*
 * Stops a run or a folder walk with a StateError when a listed path fails isSafeRelPath.
 */
#include "diff/remote_listing_check.h"

#include <string>

#include "scan/rel_path.h"
#include "util/errors.h"
#include "util/text.h"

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
        named += printableName(entry.relPath);
        // Ends the search at the third bad path, which keeps the message short however long the
        // listing is.
        if (++found == kNamed)
            break;
    }
    if (found > 0)
        throw StateError(std::string(kUnsafeRemoteListingMessage) + named);
}

void checkListedFolder(std::string_view folderRelPath) {
    // A file inside takes one more segment, so the folder must leave room for it.
    std::string probe(folderRelPath);
    // "a/b" is tested as "a/b/x", with the shortest name a file could have.
    probe += "/x";
    if (!isSafeRelPath(probe))
        throw StateError(std::string(kUnsafeRemoteListingMessage) + printableName(folderRelPath));
}

}  // namespace wendlemark
