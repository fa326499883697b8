/*
 * Decides which files stay out of a run and hides them on all three sides. Marks are first
 * gathered from the scan, the listing and the leftover index rows, then applied in one go at the
 * end.
 */
#include "diff/exclusion.h"

#include <utility>

#include "scan/ignore_rules.h"

namespace wendlemark {

bool isExcludedFile(const FilterEvaluator& evaluator, std::string_view relPath,
                    std::optional<std::int64_t> modifiedMs, std::int64_t size) {
    if (IgnoreRules::ignoresFile(relPath))
        return true;
    // For "a/b/c.txt" this tests "a" and then "a/b"; a file at the root has no folder to test.
    for (std::size_t slash = relPath.find('/'); slash != std::string_view::npos;
         slash = relPath.find('/', slash + 1)) {
        if (evaluator.explicitlyExcludesDirectory(relPath.substr(0, slash)))
            return true;
    }
    return !evaluator.includes(relPath, modifiedMs, size);
}

void excludeFromComparison(const FilterEvaluator& evaluator, ComparedSides& sides,
                           std::vector<RemoteEntry> listing, const PathSet& scanExcluded) {
    for (const std::string& path : scanExcluded)
        sides.markExcluded(path);
    for (RemoteEntry& entry : listing) {
        if (isExcludedFile(evaluator, entry.relPath, entry.modifiedMs, entry.size))
            sides.markExcluded(entry.relPath);
        else
            sides.setRemote(entry);
        entry = RemoteEntry{};
    }
    std::vector<RemoteEntry>().swap(listing);
    const std::size_t known = sides.pathCount();
    for (ComparedSides::PathId id = 0; id < known; ++id) {
        // Only rows without a file on either side are judged by their recorded values.
        if (!sides.hasIndex(id) || sides.hasLocal(id) || sides.hasRemote(id))
            continue;
        const auto row = sides.index(id);
        // The row holds microseconds and the filter takes milliseconds.
        if (isExcludedFile(evaluator, sides.path(id), row->localMtime / 1000, row->localSize))
            sides.markExcluded(sides.path(id));
    }
    sides.dropExcluded();
}

}  // namespace wendlemark
