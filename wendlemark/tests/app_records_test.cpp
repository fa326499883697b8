/*
 * Checks the value records that settings and pairings are kept in, the text names of their
 * enumerations and the built-in filter presets. The copyWith cases build a record, ask for a
 * changed copy and compare the fields that were given as well as those that were left out. The
 * preset cases go through expectRules, which holds a rule list against a short table of patterns
 * and targets, in order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "data/app_settings.h"
#include "data/conflict_resolution.h"
#include "data/filter_presets.h"
#include "data/host_name.h"
#include "data/pairing.h"

namespace wendlemark {
namespace {

TEST(AppRecordsTest, HostNameIsTheSystemsName) {
    // The buffer is zeroed and gethostname may fill only 255 of its 256 bytes, so the last byte
    // stays zero and the text ends properly even if a long name is cut.
    char buffer[256] = {};
    ASSERT_EQ(::gethostname(buffer, sizeof buffer - 1), 0);
    EXPECT_EQ(hostName(), std::string(buffer));
    EXPECT_FALSE(hostName().empty());
}

TEST(AppRecordsTest, SettingsDefaults) {
    const AppSettings s;
    // This default depends on the machine, so it is compared with hostName() and not with a fixed
    // text.
    EXPECT_EQ(s.deviceName, hostName());
    EXPECT_FALSE(s.launchAtLogin);
    EXPECT_TRUE(s.notificationsEnabled);
    EXPECT_TRUE(s.closeToTray);
    EXPECT_EQ(s.themeMode, AppThemeMode::system);
    EXPECT_EQ(s.locale, AppLocale::system);
    EXPECT_FALSE(s.onboardingCompleted);
    EXPECT_TRUE(s.backgroundSyncEnabled);
    EXPECT_TRUE(s.backgroundSyncUnmeteredOnly);
}

TEST(AppRecordsTest, SettingsCopyWithReplacesOnlyWhatIsGiven) {
    // Each flag and enumeration differs from the default checked above, so a copy that fell back
    // to defaults would be noticed.
    const AppSettings original{.deviceName = "desk",
                               .launchAtLogin = true,
                               .notificationsEnabled = false,
                               .closeToTray = false,
                               .themeMode = AppThemeMode::light,
                               .locale = AppLocale::de,
                               .onboardingCompleted = true,
                               .backgroundSyncEnabled = false,
                               .backgroundSyncUnmeteredOnly = false};
    // Empty braces give no field at all, so all nine values have to carry over.
    const AppSettings same = original.copyWith({});
    EXPECT_EQ(same.deviceName, "desk");
    EXPECT_TRUE(same.launchAtLogin);
    EXPECT_FALSE(same.notificationsEnabled);
    EXPECT_FALSE(same.closeToTray);
    EXPECT_EQ(same.themeMode, AppThemeMode::light);
    EXPECT_EQ(same.locale, AppLocale::de);
    EXPECT_TRUE(same.onboardingCompleted);
    EXPECT_FALSE(same.backgroundSyncEnabled);
    EXPECT_FALSE(same.backgroundSyncUnmeteredOnly);

    const AppSettings dark = original.copyWith({.themeMode = AppThemeMode::dark});
    EXPECT_EQ(dark.themeMode, AppThemeMode::dark);
    EXPECT_EQ(dark.locale, AppLocale::de);
    EXPECT_EQ(dark.deviceName, "desk");
    EXPECT_FALSE(dark.backgroundSyncEnabled);
    EXPECT_FALSE(dark.backgroundSyncUnmeteredOnly);

    // A given false must replace the stored true, so copyWith has to tell a field given as false
    // from one not given. launchAtLogin is not given and stays true.
    const AppSettings renamed =
        original.copyWith({.deviceName = "laptop", .onboardingCompleted = false});
    EXPECT_EQ(renamed.deviceName, "laptop");
    EXPECT_FALSE(renamed.onboardingCompleted);
    EXPECT_TRUE(renamed.launchAtLogin);
}

TEST(AppRecordsTest, PairingCopyWithTouchesOnlyPausedAndConcurrency) {
    // The direction is plain text, and the copy must return this odd word exactly as it stands.
    const Pairing p{.id = "p",
                    .name = "n",
                    .localPath = "/l",
                    .accountId = "a",
                    .remotePrefix = "r",
                    .direction = "Sideways",
                    .scheduleKind = ScheduleKind::interval,
                    .intervalMinutes = 30,
                    .paused = false,
                    .concurrency = 4};
    const Pairing q = p.copyWith({.paused = true});
    EXPECT_TRUE(q.paused);
    EXPECT_EQ(q.concurrency, 4);
    EXPECT_EQ(q.direction, "Sideways");
    EXPECT_EQ(q.intervalMinutes, 30);
    // Making q left p unchanged: a copy of p with concurrency 8 is still not paused.
    EXPECT_EQ(p.copyWith({.concurrency = 8}).concurrency, 8);
    EXPECT_FALSE(p.copyWith({.concurrency = 8}).paused);
}

TEST(AppRecordsTest, EnumerationNames) {
    EXPECT_EQ(toName(ScheduleKind::onChange), "onChange");
    // The lookup is exact about case, and a text it does not know gives nullopt, not some fallback
    // kind.
    EXPECT_EQ(scheduleKindFromName("Manual"), std::nullopt);
    EXPECT_EQ(appThemeModeFromName("dark"), AppThemeMode::dark);
    EXPECT_EQ(toName(ConflictResolution::keepBoth), "keepBoth");
    EXPECT_EQ(conflictResolutionFromName("keepTheirs"), ConflictResolution::keepTheirs);
    // The system choice has no language of its own: its code is an empty string, while its native
    // name is absent altogether.
    EXPECT_EQ(languageCode(AppLocale::system), "");
    EXPECT_EQ(nativeName(AppLocale::system), std::nullopt);
    EXPECT_EQ(languageCode(AppLocale::zh), "zh");
}

// The part of an expected rule that varies between presets; expectRules checks the rest with fixed
// values.
struct RuleShape {
    std::string pattern;
    FilterTarget target;
};

// The size check comes first because the loop indexes both lists. A failed ASSERT leaves only this
// helper, so the calling test goes on to its next preset.
void expectRules(const std::vector<FilterRule>& rules, const std::vector<RuleShape>& expected) {
    ASSERT_EQ(rules.size(), expected.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(rules[i].pattern(), expected[i].pattern);
        EXPECT_EQ(rules[i].target(), expected[i].target);
        EXPECT_EQ(rules[i].action(), FilterAction::exclude);
        EXPECT_TRUE(rules[i].enabled());
        EXPECT_FALSE(rules[i].hasMetadataPredicates());
    }
}

TEST(AppRecordsTest, FilterPresetsInOrder) {
    const auto& presets = filterPresets();
    // Stops the test on a wrong count, since indexes 0 to 4 are read below.
    ASSERT_EQ(presets.size(), 5u);
    const FilterTarget files = FilterTarget::files;
    const FilterTarget folders = FilterTarget::folders;
    EXPECT_EQ(presets[0].name, "Hidden files");
    expectRules(presets[0].rules, {{".*", files}});
    EXPECT_EQ(presets[1].name, "Temporary files");
    expectRules(presets[1].rules, {{"*.tmp", files}, {"*.temp", files}});
    EXPECT_EQ(presets[2].name, "System files");
    expectRules(presets[2].rules,
                {{".DS_Store", files}, {"Thumbs.db", files}, {"desktop.ini", files}});
    EXPECT_EQ(presets[3].name, "Git repositories");
    expectRules(presets[3].rules, {{".git", folders}});
    EXPECT_EQ(presets[4].name, "Recycle bin");
    expectRules(presets[4].rules, {{"$RECYCLE.BIN", folders}});

    // The recommended rules are those of the Git preset followed by the three system file rules,
    // four in all; the order counts because the comparison goes by index.
    expectRules(
        recommendedFilterRules(),
        {{".git", folders}, {".DS_Store", files}, {"Thumbs.db", files}, {"desktop.ini", files}});
}

}  // namespace
}  // namespace wendlemark
