#include "diff/exclusion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace wendlemark {
namespace {

std::set<std::string> keys(const auto& map) {
    std::set<std::string> out;
    for (const auto& [key, value] : map)
        out.insert(key);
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
    LocalMap local;
    for (const char* path : {"a.txt", "scan-left-out.txt", "listed.log", "build/x.o"})
        local[path] = LocalEntry{path, 1, 1'000'000};
    std::vector<RemoteEntry> listing;
    for (const char* path : {"a.txt", "listed.log", ".wendlemark/format", "f.wendlemark-tmp",
                             "build/x.o", "big.bin", "small.bin"}) {
        RemoteEntry e;
        e.relPath = path;
        e.size = std::string(path) == "big.bin" ? 500 : 1;
        listing.push_back(e);
    }
    RemoteEntry later;  // a later entry of one path replaces the earlier
    later.relPath = "small.bin";
    later.size = 2;
    listing.push_back(later);
    IndexMap index;
    // Rows in neither map are judged by their recorded local time and size.
    index["gone-big.bin"] = IndexEntry{"gone-big.bin", 200, 1'000'000, {}, {}, 0};
    index["gone-small.bin"] = IndexEntry{"gone-small.bin", 2, 1'000'000, {}, {}, 0};
    index["a.txt"] = IndexEntry{"a.txt", 1, 1'000'000, {}, {}, 0};
    index["listed.log"] = IndexEntry{"listed.log", 1, 1'000'000, {}, {}, 0};

    const ComparedSides sides =
        excludeFromComparison(evaluator, local, listing, index, PathSet{"scan-left-out.txt"});
    EXPECT_EQ(sides.excluded,
              (PathSet{"scan-left-out.txt", "listed.log", ".wendlemark/format", "f.wendlemark-tmp",
                       "build/x.o", "big.bin", "gone-big.bin"}));
    EXPECT_EQ(keys(sides.local), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(keys(sides.remote), (std::set<std::string>{"a.txt", "small.bin"}));
    EXPECT_EQ(sides.remote.at("small.bin").size, 2);
    EXPECT_EQ(keys(sides.index), (std::set<std::string>{"a.txt", "gone-small.bin"}));
}

}  // namespace
}  // namespace wendlemark
