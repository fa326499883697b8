/*
 * Pins down what the FilterRule constructor accepts, the exact text of each refusal, and which
 * refusal comes first when a rule has several faults. A table drives the constructor, and two
 * smaller tests look at the error object and at the stored fields. Callers may show these texts to
 * users, so a changed word counts as a failure here.
 */
#include "filter/filter_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/errors.h"

namespace wendlemark {
namespace {

using namespace std::string_literals;

struct RuleRow {
    std::string pattern;
    FilterTarget target;
    FilterRuleOptions options;
    std::string error;  // the full text; empty when the rule is valid
};

TEST(FilterRuleTest, ValidatesInOrderWithExactTexts) {
    const std::string unsafe = "Invalid argument (pattern): must be a safe relative glob: ";
    // A bound counts as soon as it is set, even minSizeBytes = 0, which rules out no file.
    const std::string folder = "Invalid argument(s): folder rules cannot have metadata predicates";
    const std::string ranges = "Invalid argument(s): filter ranges are invalid";
    // The checks run in this order: unsafe path, broken glob, bounds on a folder rule, invalid
    // ranges. A folder rule "x" with minimum 10 and maximum 5 therefore gets the folder text and
    // not the range text. Equal bounds such as 5 and 5 are valid, because bounds are inclusive.
    // The row with a zero byte needs the s suffix, since a plain literal would end at "a" and be
    // accepted.
    const RuleRow rows[] = {
        {"", FilterTarget::files, {}, unsafe + "\"\""},
        {"/abs", FilterTarget::files, {}, unsafe + "\"/abs\""},
        {"a/../b", FilterTarget::files, {}, unsafe + "\"a/../b\""},
        {"..", FilterTarget::both, {}, unsafe + "\"..\""},
        {"a\0b"s, FilterTarget::files, {}, unsafe + "\"a\\u0000b\""},
        // The unsafe pattern is reported before the broken glob and the bounds.
        {"/[z-a]", FilterTarget::folders, {.minSizeBytes = 1}, unsafe + "\"/[z-a]\""},
        {"[z-a]",
         FilterTarget::files,
         {},
         "FormatException: Invalid glob \"[z-a]\": the range \"z-a\" ends before it starts at "
         "character 2"},
        {"{a}",
         FilterTarget::folders,
         {.minSizeBytes = 0},
         "FormatException: Invalid glob \"{a}\": braces need at least two alternatives at "
         "character 1"},
        {"x", FilterTarget::folders, {.minSizeBytes = 0}, folder},
        {"x", FilterTarget::folders, {.modifiedBeforeMs = 5}, folder},
        {"x", FilterTarget::folders, {.minSizeBytes = 10, .maxSizeBytes = 5}, folder},
        {"x", FilterTarget::files, {.minSizeBytes = 10, .maxSizeBytes = 5}, ranges},
        {"x", FilterTarget::files, {.modifiedAfterMs = -1}, ranges},
        {"x", FilterTarget::both, {.maxSizeBytes = -1}, ranges},
        {"x", FilterTarget::files, {.modifiedAfterMs = 6, .modifiedBeforeMs = 5}, ranges},
        // Accepted.
        {"./a", FilterTarget::files, {}, ""},
        {"a//b", FilterTarget::files, {}, ""},
        {"a/", FilterTarget::folders, {}, ""},
        {"...", FilterTarget::files, {}, ""},
        {"a..b/c", FilterTarget::files, {}, ""},
        {"x", FilterTarget::files, {.minSizeBytes = 5, .maxSizeBytes = 5}, ""},
        {"x", FilterTarget::both, {.modifiedAfterMs = 0, .modifiedBeforeMs = 0}, ""},
        {"x", FilterTarget::folders, {.enabled = false}, ""},
    };
    for (const auto& row : rows) {
        try {
            FilterRule rule(FilterAction::exclude, row.pattern, row.target, row.options);
            // Reached when the constructor accepts the rule. The row then has to expect no error,
            // otherwise the expected text appears in the failure.
            EXPECT_EQ(row.error, "") << "accepted " << row.pattern;
        } catch (const Error& e) {
            // The catch takes the common base Error, so one table covers argument and format
            // errors, and what() includes their differing prefixes.
            EXPECT_EQ(std::string(e.what()), row.error) << row.pattern;
        }
    }
}

TEST(FilterRuleTest, UnsafePatternErrorNamesTheArgument) {
    try {
        // The temporary is discarded because the constructor's exception is what matters. FAIL is
        // reached if the pattern is accepted.
        FilterRule(FilterAction::include, "/x", FilterTarget::files);
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.name(), "pattern");
        EXPECT_EQ(e.message(), filter_rule_messages::kUnsafePattern);
    }
}

TEST(FilterRuleTest, KeepsItsFields) {
    // Designated initializers must follow the declaration order of the fields, so reordering
    // FilterRuleOptions breaks such calls.
    const FilterRule rule(FilterAction::include, "*.jpg", FilterTarget::both,
                          {.enabled = false, .minSizeBytes = 1, .modifiedBeforeMs = 9});
    EXPECT_EQ(rule.action(), FilterAction::include);
    EXPECT_EQ(rule.pattern(), "*.jpg");
    EXPECT_EQ(rule.target(), FilterTarget::both);
    EXPECT_FALSE(rule.enabled());
    EXPECT_EQ(rule.minSizeBytes(), 1);
    // A bound that was not given stays empty and does not turn into 0, which would be a real
    // limit.
    EXPECT_EQ(rule.maxSizeBytes(), std::nullopt);
    EXPECT_EQ(rule.modifiedAfterMs(), std::nullopt);
    EXPECT_EQ(rule.modifiedBeforeMs(), 9);
    // The bounds count although the rule is disabled.
    EXPECT_TRUE(rule.hasMetadataPredicates());
    EXPECT_EQ(toName(rule.target()), "both");
    EXPECT_EQ(filterActionFromName("exclude"), FilterAction::exclude);
    // An unknown name gives an empty optional and no exception.
    EXPECT_EQ(filterTargetFromName("file"), std::nullopt);
}

}  // namespace
}  // namespace wendlemark
