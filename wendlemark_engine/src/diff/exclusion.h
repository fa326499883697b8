// The run's exclusion step: a path that the rules (or the engine's own
// ignore rules) keep out on any one side is invisible on all three (local,
// remote, index), so a filter never causes a transfer or a delete on the
// other side. The index rows stay in the store: a path that becomes visible
// again later is compared against its last synchronised state.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "diff/differ_inputs.h"
#include "filter/filter_evaluator.h"

namespace wendlemark {

// Whether a file stays out of the run, tried in this order: the ignore rules
// ignore the path; a folder above it is explicitly excluded by a rule; the
// rules do not include the file with that time and size.
bool isExcludedFile(const FilterEvaluator& evaluator, std::string_view relPath,
                    std::optional<std::int64_t> modifiedMs, std::int64_t size);

// The three sides as the comparison sees them.
struct ComparedSides {
    LocalMap local;
    RemoteMap remote;
    IndexMap index;
    // Every path kept out of this run on any side.
    PathSet excluded;
};

// The exclusion step: `scanExcluded` (the files the scan left out), every
// listed entry that isExcludedFile keeps out, and every index row in neither
// map that it keeps out (by the row's local time and size) form the excluded
// set; every other listed entry enters the remote map (a later entry of the
// same path replaces an earlier one); then excludeEverywhere.
ComparedSides excludeFromComparison(const FilterEvaluator& evaluator, LocalMap local,
                                    std::vector<RemoteEntry> listing, IndexMap index,
                                    PathSet scanExcluded);

// Removes every excluded path from the three maps.
void excludeEverywhere(const PathSet& excluded, LocalMap& local, RemoteMap& remote,
                       IndexMap& index);

}  // namespace wendlemark
