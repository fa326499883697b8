#include "diff/exclusion.h"

#include <utility>

#include "scan/ignore_rules.h"

namespace wendlemark {

bool isExcludedFile(const FilterEvaluator& evaluator, std::string_view relPath,
                    std::optional<std::int64_t> modifiedMs, std::int64_t size) {
    if (IgnoreRules::ignoresFile(relPath))
        return true;
    for (std::size_t slash = relPath.find('/'); slash != std::string_view::npos;
         slash = relPath.find('/', slash + 1)) {
        if (evaluator.explicitlyExcludesDirectory(relPath.substr(0, slash)))
            return true;
    }
    return !evaluator.includes(relPath, modifiedMs, size);
}

ComparedSides excludeFromComparison(const FilterEvaluator& evaluator, LocalMap local,
                                    std::vector<RemoteEntry> listing, IndexMap index,
                                    PathSet scanExcluded) {
    ComparedSides sides{std::move(local), {}, std::move(index), std::move(scanExcluded)};
    sides.remote.reserve(listing.size());
    for (RemoteEntry& entry : listing) {
        if (isExcludedFile(evaluator, entry.relPath, entry.modifiedMs, entry.size)) {
            sides.excluded.insert(entry.relPath);
        } else {
            std::string key = entry.relPath;
            sides.remote.insert_or_assign(std::move(key), std::move(entry));
        }
    }
    std::vector<RemoteEntry>().swap(listing);
    for (const auto& [path, row] : sides.index) {
        if (sides.local.contains(path) || sides.remote.contains(path))
            continue;
        if (isExcludedFile(evaluator, path, row.localMtime / 1000, row.localSize))
            sides.excluded.insert(path);
    }
    excludeEverywhere(sides.excluded, sides.local, sides.remote, sides.index);
    return sides;
}

void excludeEverywhere(const PathSet& excluded, LocalMap& local, RemoteMap& remote,
                       IndexMap& index) {
    for (const std::string& path : excluded) {
        local.erase(path);
        remote.erase(path);
        index.erase(path);
    }
}

}  // namespace wendlemark
