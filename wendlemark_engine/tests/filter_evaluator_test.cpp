/*
 * Checks how an ordered list of FilterRule objects decides over files and folders, mostly through
 * tables in which each case builds one evaluator and asks it about several paths. Files go through
 * includes, which also takes a time and a size, and folders through explicitlyExcludesDirectory or
 * matchingRule. The first rule that decides wins. If none does, files depend on whether an enabled
 * include rule for files exists, while folders are simply not excluded.
 */
#include "filter/filter_evaluator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wendlemark {
namespace {

FilterRule excludeFiles(const std::string& pattern, FilterRuleOptions o = {}) {
    return FilterRule(FilterAction::exclude, pattern, FilterTarget::files, o);
}
FilterRule includeFiles(const std::string& pattern, FilterRuleOptions o = {}) {
    return FilterRule(FilterAction::include, pattern, FilterTarget::files, o);
}
// The folder builders take no options because FilterRule rejects size and time bounds on a folder
// rule.
FilterRule excludeFolders(const std::string& pattern) {
    return FilterRule(FilterAction::exclude, pattern, FilterTarget::folders);
}
FilterRule includeFolders(const std::string& pattern) {
    return FilterRule(FilterAction::include, pattern, FilterTarget::folders);
}

// One question to the evaluator with its expected answer. An empty modifiedMs stands for an
// unknown time, which is not the same as time 0.
struct FileRow {
    std::string path;
    std::optional<std::int64_t> modifiedMs;
    std::int64_t size;
    bool included;
};

// The order of the rules is part of the case, since an earlier deciding rule hides later ones.
struct FileCase {
    std::string name;
    std::vector<FilterRule> rules;
    std::vector<FileRow> rows;
};

TEST(FilterEvaluatorTest, FileDecisions) {
    // A known time for rows whose rules have no time bounds, where its value does not matter.
    const std::optional<std::int64_t> t = 1000;
    const std::optional<std::int64_t> none;
    // With a log exclude up to 1000 bytes followed by a log include, "x.log" at 1000 is excluded.
    // At 2000 the first rule does not match and the include lets it in, while "x.txt" matches
    // neither and falls to the whitelist. For an include with minSizeBytes = 100 and a time bound,
    // an unknown time at size 1 is a plain mismatch and gives false. At size 100 only the time is
    // open, and the file is kept.
    const FileCase cases[] = {
        {"no rules let everything through", {}, {{"a/b/c.tmp", t, 1, true}}},
        {"suffix at any depth",
         {excludeFiles("*.tmp")},
         {{"a/b/x.tmp", t, 1, false}, {"a/b/x.tmp.bak", t, 1, true}, {"x.tmp", t, 1, false}}},
        {"folder rules never decide files",
         {excludeFolders(".git")},
         {{".git", t, 1, true}, {"a/.git", t, 1, true}}},
        {"a pattern with a slash is anchored at the root",
         {excludeFiles("docs/*.md")},
         {{"docs/a.md", t, 1, false}, {"x/docs/a.md", t, 1, true}, {"docs/sub/a.md", t, 1, true}}},
        {"a files rule ending in /** also matches a file at the prefix",
         {excludeFiles("build/**")},
         {{"build", t, 1, false}, {"build/a/b.o", t, 1, false}, {"x/build/a", t, 1, true}}},
        {"a single include makes a whitelist",
         {includeFiles("*.jpg")},
         {{"a/x.jpg", t, 1, true}, {"a/x.png", t, 1, false}}},
        {"size bounds are inclusive and fall through to later rules",
         {excludeFiles("*.log", {.maxSizeBytes = 1000}), includeFiles("*.log")},
         {{"x.log", t, 500, false},
          {"x.log", t, 1000, false},
          {"x.log", t, 2000, true},
          {"x.txt", t, 1, false}}},
        {"minimum size",
         {excludeFiles("*", {.minSizeBytes = 10})},
         {{"a", t, 9, true}, {"a", t, 10, false}}},
        {"time bounds are inclusive",
         {excludeFiles("*", {.modifiedAfterMs = 100, .modifiedBeforeMs = 200})},
         {{"a", 99, 1, true}, {"a", 100, 1, false}, {"a", 200, 1, false}, {"a", 201, 1, true}}},
        {"an undecidable rule never excludes",
         {excludeFiles("*", {.modifiedBeforeMs = 5000})},
         {{"a", none, 1, true}, {"a", 10, 1, false}}},
        {"an undecidable include beats the whitelist",
         {includeFiles("*", {.modifiedAfterMs = 5000})},
         {{"a", none, 1, true}, {"a", 10, 1, false}, {"a", 6000, 1, true}}},
        {"a size mismatch is judged before an unknown time",
         {includeFiles("*", {.minSizeBytes = 100, .modifiedAfterMs = 5000})},
         {{"a", none, 1, false}, {"a", none, 100, true}}},
        {"a later rule still decides after an undecidable one",
         {excludeFiles("*", {.modifiedBeforeMs = 5000}), excludeFiles("*.tmp")},
         {{"a.tmp", none, 1, false}, {"a.txt", none, 1, true}}},
        {"a disabled include makes no whitelist",
         {FilterRule(FilterAction::include, "*.jpg", FilterTarget::files, {.enabled = false})},
         {{"a.png", t, 1, true}}},
        {"an include for folders only makes no whitelist",
         {includeFolders("photos")},
         {{"a.png", t, 1, true}}},
        {"a both rule decides files too",
         {FilterRule(FilterAction::exclude, "cache", FilterTarget::both)},
         {{"x/cache", t, 1, false}}},
        {"the first deciding rule wins",
         {includeFiles("keep.tmp"), excludeFiles("*.tmp")},
         {{"keep.tmp", t, 1, true}, {"a/keep.tmp", t, 1, true}, {"other.tmp", t, 1, false}}},
        {"matching is case-sensitive",
         {excludeFiles("*.JPG")},
         {{"a.jpg", t, 1, true}, {"a.JPG", t, 1, false}}},
        {"a pattern ending in / matches no file",
         {excludeFiles("a/")},
         {{"a", t, 1, true}, {"a/b", t, 1, true}}},
    };
    for (const auto& c : cases) {
        // Built once per case and reused for its rows, so an answer must not depend on earlier
        // questions.
        const FilterEvaluator evaluator(c.rules);
        for (const auto& row : c.rows) {
            EXPECT_EQ(evaluator.includes(row.path, row.modifiedMs, row.size), row.included)
                << c.name << ": " << row.path << " size " << row.size;
        }
    }
}

// The flag has the opposite sense of the one in FileRow: true means that the folder is dropped.
struct FolderRow {
    std::string path;
    bool excluded;
};

struct FolderCase {
    std::string name;
    std::vector<FilterRule> rules;
    std::vector<FolderRow> rows;
};

TEST(FilterEvaluatorTest, FolderDecisions) {
    const FolderCase cases[] = {
        {"a name at any depth",
         {excludeFolders(".git")},
         {{".git", true}, {"a/b/.git", true}, {"a/.github", false}}},
        {"a folder path ending in /** names that folder only",
         {excludeFolders("src/gen/**")},
         {{"src/gen", true}, {"src/gen/x", true}, {"other/src/gen", false}, {"src", false}}},
        {"the prefix before /** is plain text",
         {excludeFolders("*/cache/**")},
         {{"a/cache", false}, {"a/cache/x", true}, {"*/cache", true}}},
        {"folders are never whitelisted",
         {includeFiles("*.jpg")},
         {{"photos", false}, {"a/b", false}}},
        {"a file rule never decides folders", {excludeFiles("build")}, {{"build", false}}},
        {"the first folder rule decides",
         {includeFolders(".git"), excludeFolders(".*")},
         {{".git", false}, {".cache", true}, {"a/.git", false}, {"visible", false}}},
        {"a both rule with bounds never applies to folders",
         {FilterRule(FilterAction::exclude, "tmp", FilterTarget::both, {.maxSizeBytes = 10}),
          includeFolders("tmp"), excludeFolders("*")},
         {{"tmp", false}, {"other", true}}},
        {"a disabled rule is skipped",
         {FilterRule(FilterAction::exclude, "x", FilterTarget::folders, {.enabled = false})},
         {{"x", false}}},
    };
    for (const auto& c : cases) {
        const FilterEvaluator evaluator(c.rules);
        for (const auto& row : c.rows) {
            // False covers two situations: an include rule decided, or no rule matched.
            EXPECT_EQ(evaluator.explicitlyExcludesDirectory(row.path), row.excluded)
                << c.name << ": " << row.path;
        }
    }
}

TEST(FilterEvaluatorTest, MatchingRuleIsTheDecidingRuleItself) {
    // ".git" matches both rules, so getting the include back shows that order decides. "a/.venv"
    // matches only the second, through its last segment.
    const FilterEvaluator evaluator({includeFolders(".git"), excludeFolders(".*")});
    const FilterRule* keep = evaluator.matchingRule(".git");
    // A null result must end the test here, because the next lines dereference the pointer.
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->action(), FilterAction::include);
    EXPECT_EQ(keep->pattern(), ".git");
    const FilterRule* drop = evaluator.matchingRule("a/.venv");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->pattern(), ".*");
    EXPECT_EQ(evaluator.matchingRule("src"), nullptr);
}

TEST(FilterEvaluatorTest, CopiesAndMovedFromEvaluatorsStayUsable) {
    FilterEvaluator a({excludeFiles("*.tmp")});
    FilterEvaluator b = a;
    FilterEvaluator c = std::move(a);
    // The unknown time does not matter, since the rule has no time bounds and can be decided from
    // the path.
    EXPECT_FALSE(b.includes("x.tmp", std::nullopt, 1));
    EXPECT_FALSE(c.includes("x.tmp", std::nullopt, 1));
    // Moving from an evaluator must leave its rules working. An emptied evaluator would have no
    // rules and would let "x.tmp" through.
    EXPECT_FALSE(a.includes("x.tmp", std::nullopt, 1));  // NOLINT(bugprone-use-after-move)
    // The one rule is for files and its pattern does not fit "x" either, so there is nothing to
    // return.
    const FilterRule* rule = c.matchingRule("x");
    EXPECT_EQ(rule, nullptr);
    // A default evaluator has no rules and therefore lets files through.
    FilterEvaluator d;
    EXPECT_TRUE(d.includes("anything", std::nullopt, 0));
}

}  // namespace
}  // namespace wendlemark
