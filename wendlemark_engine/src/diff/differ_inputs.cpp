/*
 * Loads hand-built maps into the shared table, with each map key taking precedence over the path
 * stored in its entry.
 */
#include "diff/differ_inputs.h"

namespace wendlemark {

ComparedSides comparedSidesOf(const LocalMap& local, const RemoteMap& remote, const IndexMap& index,
                              const PathSet& excluded) {
    ComparedSides sides;
    for (const auto& [path, entry] : index) {
        IndexEntry row = entry;
        row.relPath = path;
        sides.setIndex(row);
    }
    for (const auto& [path, entry] : local)
        sides.setLocal(path, entry.size, entry.modifiedMicros);
    for (const auto& [path, entry] : remote) {
        // The map is const and setRemote takes the path from the entry, so the key is written into
        // a copy.
        RemoteEntry copy = entry;
        copy.relPath = path;
        sides.setRemote(copy);
    }
    for (const std::string& path : excluded)
        sides.markExcluded(path);
    return sides;
}

}  // namespace wendlemark
