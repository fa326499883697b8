/*
 * Checks how a stored pairing is turned into the configuration of a run: direction texts and
 * concurrency numbers outside the known choices fall back to push and to four, and the filter
 * rules are handed on unchanged.
 */
#include "services/sync/pairing_run_config.h"

#include <gtest/gtest.h>

namespace wendlemark {
namespace {

TEST(PairingRunConfigTest, UnknownDirectionTextsRunAsPush) {
    // The match is exact, so "Push" and "two-way" fall back just like the empty text.
    const std::pair<const char*, SyncDirection> rows[] = {
        {"push", SyncDirection::push},     {"pull", SyncDirection::pull},
        {"twoWay", SyncDirection::twoWay}, {"Push", SyncDirection::push},
        {"two-way", SyncDirection::push},  {"", SyncDirection::push},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(runDirectionFor(text), expected) << text;
}

TEST(PairingRunConfigTest, ConcurrencyOutsideTheFourChoicesRunsWithFour) {
    // The stored number has 64 bits; 1LL << 40 does not fit an int and must still give 4.
    const std::pair<std::int64_t, int> rows[] = {{1, 1}, {2, 2},  {4, 4},  {8, 8},        {3, 4},
                                                 {0, 4}, {-1, 4}, {16, 4}, {1LL << 40, 4}};
    for (const auto& [stored, expected] : rows)
        EXPECT_EQ(runConcurrencyFor(stored), expected) << stored;
}

TEST(PairingRunConfigTest, EveryStoredRuleTravelsInOrderDisabledOnesToo) {
    Pairing pairing;
    pairing.id = "p1";
    pairing.localPath = "/home/u/Photos";
    pairing.direction = "pull";
    FilterRuleRecord a{"r1", "p1", 0,
                       FilterRule(FilterAction::exclude, "*.tmp", FilterTarget::files)};
    FilterRuleRecord b{
        "r2", "p1", 1,
        FilterRule(FilterAction::include, "**", FilterTarget::both, {.enabled = false})};
    const auto config = pairingConfigFor(pairing, {a, b}, "Laptop");
    EXPECT_EQ(config.pairingId, "p1");
    EXPECT_EQ(config.localPath, "/home/u/Photos");
    EXPECT_EQ(config.direction, SyncDirection::pull);
    EXPECT_EQ(config.deviceName, "Laptop");
    ASSERT_EQ(config.rules.size(), 2u);
    EXPECT_EQ(config.rules[0].pattern(), "*.tmp");
    // The disabled rule arrives with its flag, so leaving it out is up to whoever applies the
    // rules.
    EXPECT_FALSE(config.rules[1].enabled());
}

}  // namespace
}  // namespace wendlemark
