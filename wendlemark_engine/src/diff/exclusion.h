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

#include "diff/compared_sides.h"
#include "diff/differ_inputs.h"
#include "filter/filter_evaluator.h"

namespace wendlemark {

// Whether a file stays out of the run, tried in this order: the ignore rules
// ignore the path; a folder above it is explicitly excluded by a rule; the
// rules do not include the file with that time and size.
bool isExcludedFile(const FilterEvaluator& evaluator, std::string_view relPath,
                    std::optional<std::int64_t> modifiedMs, std::int64_t size);

// The exclusion step, on sides that already hold the local files and the
// index rows: `scanExcluded` (the files the scan left out), every listed
// entry that isExcludedFile keeps out, and every index row on neither side
// that it keeps out (by the row's local time and size) are marked excluded;
// every other listed entry becomes the path's remote side (a later entry of
// the same path replaces an earlier one); then every excluded path is taken
// off all three sides. The listing's strings are released entry by entry.
void excludeFromComparison(const FilterEvaluator& evaluator, ComparedSides& sides,
                           std::vector<RemoteEntry> listing, const PathSet& scanExcluded);

}  // namespace wendlemark
