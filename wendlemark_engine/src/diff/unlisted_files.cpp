#include "diff/unlisted_files.h"

#include "util/errors.h"
#include "util/text.h"

namespace wendlemark {

std::vector<std::string> leaveOutUnlistedFiles(ComparedSides& sides, SyncDirection direction,
                                               RemoteProvider& provider,
                                               const std::stop_token& stop) {
    std::vector<std::string> notes;
    bool any = false;
    for (const ComparedSides::SortedPath& ref : sides.sortedPaths()) {
        const ComparedSides::PathId id = ref.id();
        if (sides.hasRemote(id) || !sides.hasLocal(id))
            continue;
        // A pull deletes every local file the remote side lacks; the other
        // directions act on an absence only where the index says the file
        // was on both sides (a new local file is simply uploaded).
        if (direction != SyncDirection::pull && !sides.hasIndex(id))
            continue;
        throwIfStopped(stop);
        const std::string path(ref.view());
        if (!provider.entryAt(path, stop))  // throw
            continue;
        sides.markExcluded(path);
        notes.push_back(std::string(kUnlistedRemoteNotePrefix) + printableName(path));
        any = true;
    }
    if (any)
        sides.dropExcluded();
    return notes;
}

}  // namespace wendlemark
