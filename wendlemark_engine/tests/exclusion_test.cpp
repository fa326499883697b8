/*
 * Checks excludeFromComparison on one prepared state: local files, a remote listing and index rows
 * go in, and afterwards an excluded path must be gone from all three sides and carry only its
 * mark. The remote side is filled by that call from the listing, so the test sets nothing on it
 * beforehand. seen() turns the result into sets of paths, so that each group can be compared in a
 * single assertion.
 */
#include "diff/exclusion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace wendlemark {
namespace {

// The paths a side holds, and those marked excluded.
struct Seen {
    std::set<std::string> local, remote, index, excluded;
};

// Path ids run from 0 without gaps, and an excluded path keeps its id after losing its sides, so
// one pass over the ids finds all four sets.
Seen seen(const ComparedSides& sides) {
    Seen out;
    for (ComparedSides::PathId id = 0; id < sides.pathCount(); ++id) {
        const std::string path(sides.path(id));
        if (sides.hasLocal(id))
            out.local.insert(path);
        if (sides.hasRemote(id))
            out.remote.insert(path);
        if (sides.hasIndex(id))
            out.index.insert(path);
        if (sides.isExcluded(id))
            out.excluded.insert(path);
    }
    return out;
}

// One run's three sides before and after the exclusion step.
TEST(ExclusionTest, APathKeptOutOnAnySideIsInvisibleOnAllThree) {
    const FilterEvaluator evaluator({
        FilterRule(FilterAction::exclude, "*.log", FilterTarget::files),
        FilterRule(FilterAction::exclude, "build", FilterTarget::folders),
        FilterRule(FilterAction::exclude, "*.bin", FilterTarget::files,
                   FilterRuleOptions{.minSizeBytes = 100}),
    });
    ComparedSides sides;
    for (const char* path : {"a.txt", "scan-left-out.txt", "listed.log", "build/x.o"})
        sides.setLocal(path, 1, 1'000'000);
    std::vector<RemoteEntry> listing;
    for (const char* path : {"a.txt", "listed.log", ".wendlemark/format", "f.wendlemark-tmp",
                             "build/x.o", "big.bin", "small.bin"}) {
        RemoteEntry e;
        e.relPath = path;
        // With the limit of 100 bytes, 500 puts big.bin under the third rule, while small.bin
        // passes with 1 and, once replaced, with 2.
        e.size = std::string(path) == "big.bin" ? 500 : 1;
        listing.push_back(e);
    }
    RemoteEntry later;  // a later entry of one path replaces the earlier
    later.relPath = "small.bin";
    later.size = 2;
    listing.push_back(later);
    // Rows in neither map are judged by their recorded local time and size.
    sides.setIndex(IndexEntry{"gone-big.bin", 200, 1'000'000, {}, {}, 0});
    sides.setIndex(IndexEntry{"gone-small.bin", 2, 1'000'000, {}, {}, 0});
    sides.setIndex(IndexEntry{"a.txt", 1, 1'000'000, {}, {}, 0});
    sides.setIndex(IndexEntry{"listed.log", 1, 1'000'000, {}, {}, 0});

    // scan-left-out.txt matches no rule and is excluded through this set alone. .wendlemark/format
    // and f.wendlemark-tmp match no rule either, so their exclusion does not depend on the user's
    // filters.
    excludeFromComparison(evaluator, sides, listing, PathSet{"scan-left-out.txt"});
    const Seen after = seen(sides);
    EXPECT_EQ(after.excluded,
              (std::set<std::string>{"scan-left-out.txt", "listed.log", ".wendlemark/format",
                                     "f.wendlemark-tmp", "build/x.o", "big.bin", "gone-big.bin"}));
    EXPECT_EQ(after.local, (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(after.remote, (std::set<std::string>{"a.txt", "small.bin"}));
    EXPECT_EQ(sides.remote(sides.find("small.bin"))->size, 2);
    EXPECT_EQ(after.index, (std::set<std::string>{"a.txt", "gone-small.bin"}));
    EXPECT_EQ(sides.localCount(), 1u);
    EXPECT_EQ(sides.remoteCount(), 2u);
    EXPECT_EQ(sides.indexCount(), 2u);
}

}  // namespace
}  // namespace wendlemark
