/*
 * Covers the rules for paths relative to the sync root: which ones isSafeRelPath accepts, how
 * localPathFor joins them to a root, and which ones IgnoreRules treats as the engine's own files.
 * Most checks are tables of literal cases; the length and depth limits are built from the
 * constants, so they follow a change there.
 */
#include "scan/rel_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scan/ignore_rules.h"
#include "testkit/testkit.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Judged segment by segment. Only a segment that is exactly "." or ".." is refused, so "..." and
// "x.." pass. Empty segments fail too, which rules out a leading, doubled or trailing slash.
TEST(RelPathTest, IsSafeRelPath) {
    struct Case {
        const char* path;
        bool safe;
    };
    const Case cases[] = {
        {"a", true},
        {"a/b/c.txt", true},
        {"...", true},
        {".hidden/..x/x..", true},
        {"a/.wendlemark/b", true},
        {"caf\xc3\xa9/\xf0\x9f\x98\x80", true},
        {"", false},
        {"/", false},
        {"/a", false},
        {"a\\b", false},
        {"\\", false},
        {"a//b", false},
        {"a/", false},
        {".", false},
        {"..", false},
        {"a/./b", false},
        {"a/../b", false},
        {"../a", false},
        {"a/..", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeRelPath(c.path), c.safe) << '"' << c.path << '"';
    }
}

TEST(RelPathTest, RefusesNulAndPathsPastTheLimits) {
    // A NUL would cut the name at every file call: "a\0b" would write "a".
    EXPECT_FALSE(isSafeRelPath(std::string("a\0b", 3)));
    // The explicit length 3 keeps the NUL in the string. Without it the literal would end at "d/",
    // which is refused for its trailing slash and would prove nothing.
    EXPECT_FALSE(isSafeRelPath(std::string("d/\0", 3)));

    std::string deepest;
    for (std::size_t i = 0; i < kMaxRelPathFolders; ++i)
        deepest += "d/";
    EXPECT_TRUE(isSafeRelPath(deepest + "f")) << "256 folders deep";
    EXPECT_FALSE(isSafeRelPath(deepest + "d/f")) << "257 folders deep";

    // Exactly kMaxRelPathBytes long: the limit less 2, plus the two bytes of "/y". Adding "z" goes
    // one byte over.
    const std::string longest = std::string(kMaxRelPathBytes - 2, 'x') + "/y";
    EXPECT_TRUE(isSafeRelPath(longest));
    EXPECT_FALSE(isSafeRelPath(longest + "z"));
}

// A plain join that makes no safety check: a backslash is kept as it is, a relative root stays
// relative, and an empty root adds no leading slash.
TEST(RelPathTest, LocalPathFor) {
    struct Case {
        const char* root;
        const char* rel;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/u/Sync", "a/b.txt", "/home/u/Sync/a/b.txt"},
        {"/home/u/Sync/", "a/b.txt", "/home/u/Sync/a/b.txt"},
        {"/", "f", "/f"},
        {"rel/root", "f", "rel/root/f"},
        {"/r", "a//b/", "/r/a/b"},  // empty segments are skipped
        {"/r", "", "/r"},
        {"/r", "with\\backslash", "/r/with\\backslash"},
        {"", "a/b", "a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localPathFor(c.root, c.rel), c.expected) << c.root << " + " << c.rel;
    }
}

// The two answers differ for temporary files: the suffix makes a file ignored at any depth, but
// only paths at or below the root's metadata folder count as metadata.
TEST(IgnoreRulesTest, IgnoresTheEngineFilesOnly) {
    struct Case {
        const char* path;
        bool ignored;
        bool underMetadata;
    };
    const Case cases[] = {
        {".wendlemark", true, true},
        {".wendlemark/format", true, true},
        {".wendlemark/a/b", true, true},
        {"f.wendlemark-tmp", true, false},
        {"a/b/c.txt.wendlemark-tmp", true, false},
        {".wendlemark-tmp", true, false},
        {"sub/.wendlemark/format", false, false},  // only the root's folder counts
        {".wendlemarkx/f", false, false},
        {".wendlemark.txt", false, false},
        {".Wendlemark/format", false, false},  // letter case counts
        {"f.Wendlemark-TMP", false, false},
        {"f.wendlemark-tmp.txt", false, false},
        {"a.txt", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IgnoreRules::ignoresFile(c.path), c.ignored) << c.path;
        EXPECT_EQ(IgnoreRules::underMetadataDir(c.path), c.underMetadata) << c.path;
    }
}

}  // namespace
}  // namespace wendlemark
