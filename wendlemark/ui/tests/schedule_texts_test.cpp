/*
 * Tests the schedule cell of one pairing and the line that sums up the schedules of all pairings.
 * Both take the current time as an argument, so the tests use a fixed one and the waiting times
 * come out the same on every run. The runtime says when the next run is due and whether a folder
 * is watched, and it may be missing.
 */
#include "ui/format/schedule_texts.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations_lookup.h"

namespace wendlemark {
namespace {

constexpr std::int64_t kNow = 1'709'629'200'000;
constexpr std::int64_t kMinute = 60'000;

TEST(ScheduleTextsTest, ScheduleCellByKind) {
    const AppLocalizations texts = lookupAppLocalizations("en");
    Pairing pairing;
    pairing.scheduleKind = ScheduleKind::interval;
    const ScheduleRuntime armed{kNow + 12 * kMinute, false};
    // No interval is set yet, so the text falls back to 60 minutes. Without a runtime there is no
    // "next in" part.
    EXPECT_EQ(desktopScheduleText(pairing, nullptr, texts, kNow), QStringLiteral("Every 60m"));
    pairing.intervalMinutes = 15;
    EXPECT_EQ(desktopScheduleText(pairing, &armed, texts, kNow),
              QStringLiteral("Every 15m · next in 12m"));
    const ScheduleRuntime unarmed{std::nullopt, false};
    EXPECT_EQ(desktopScheduleText(pairing, &unarmed, texts, kNow), QStringLiteral("Every 15m"));
    pairing.scheduleKind = ScheduleKind::onChange;
    // The runtime still holds a next run, but a pairing that follows changes does not show it.
    EXPECT_EQ(desktopScheduleText(pairing, &armed, texts, kNow),
              QStringLiteral("When files change"));
    pairing.scheduleKind = ScheduleKind::manual;
    EXPECT_EQ(desktopScheduleText(pairing, nullptr, texts, kNow), QStringLiteral("Manual"));
    pairing.paused = true;
    pairing.scheduleKind = ScheduleKind::interval;
    // Paused wins over the interval and over the run that is due.
    EXPECT_EQ(desktopScheduleText(pairing, &armed, texts, kNow), QStringLiteral("Paused"));
}

TEST(ScheduleTextsTest, NextRunLineTakesTheEarliestRunAndCountsWatches) {
    const AppLocalizations texts = lookupAppLocalizations("en");
    EXPECT_EQ(nextRunLine({}, texts, kNow), std::nullopt);
    // A runtime with neither a next run nor a watch adds nothing, so there is no line, just as
    // with an empty map.
    EXPECT_EQ(nextRunLine({{"a", {}}}, texts, kNow), std::nullopt);
    const std::map<std::string, ScheduleRuntime> runtimes = {
        {"a", {kNow + 40 * kMinute, false}},
        {"b", {kNow + 5 * kMinute, false}},
        {"c", {std::nullopt, true}},
        {"d", {std::nullopt, true}},
    };
    // Of the runs due in 40 and 5 minutes the nearer one is named, and the two watches are counted
    // as folders.
    EXPECT_EQ(nextRunLine(runtimes, texts, kNow),
              QStringLiteral("Next scheduled run in 5m · watching 2 folders"));
    EXPECT_EQ(nextRunLine({{"c", {std::nullopt, true}}}, texts, kNow),
              QStringLiteral("watching 1 folder"));
    EXPECT_EQ(nextRunLine({{"b", {kNow + 5 * kMinute, false}}}, texts, kNow),
              QStringLiteral("Next scheduled run in 5m"));
}

}  // namespace
}  // namespace wendlemark
