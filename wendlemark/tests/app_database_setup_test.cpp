/*
 * Exercises replacing a whole installation with a setup document and exporting one again. Each
 * test gets its own temporary database; fillExisting() turns it into a used installation, and
 * without that call it counts as fresh, which decides whose settings win. Results are read back
 * through the store's own calls, or through a raw connection that can also plant a trigger to
 * force an error. Failure cases compare the old rows afterwards, because a replacement must either
 * happen completely or leave no trace.
 */
#include <gtest/gtest.h>

#include "app_db_test_support.h"
#include "data/host_name.h"
#include "setup_test_support.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using test::makePairing;
using test::makeReport;
using test::queryInt;
using test::queryText;
using test::sampleDocument;
using test::TempAppDatabase;

class AppDatabaseSetupTest : public ::testing::Test {
protected:
    AppDatabase& db() { return temp_.db(); }

    // An installation in use: one account, one pairing with its rules, a
    // report, a conflict and saved settings.
    void fillExisting() {
        // The account goes in before the pairing that names it. insertPairing() also stores four
        // recommended rules, which the rollback test counts later.
        db().insertAccount({.id = "old-acc",
                            .label = "Old",
                            .kind = ProviderKind::sftp,
                            .settings = {{"host", "old.example"}}});
        Pairing p = makePairing("old-p", "Old pairing");
        p.accountId = "old-acc";
        db().insertPairing(p);
        db().insertReport("old-p", makeReport("old-p", 10, "run"));
        db().insertConflict("old-p", {"a", "a (conflict)", "desk"}, 10);
        // Saved last with onboardingCompleted false. A successful replaceSetup() turns that flag
        // true, so it doubles as a marker for whether a replacement took effect.
        db().saveSettings(kLocal);
    }

    // What this device had set before an import.
    const AppSettings kLocal{.deviceName = "desk",
                             .launchAtLogin = true,
                             .notificationsEnabled = true,
                             .closeToTray = false,
                             .themeMode = AppThemeMode::light,
                             .locale = AppLocale::fr,
                             .onboardingCompleted = false,
                             .backgroundSyncEnabled = false,
                             .backgroundSyncUnmeteredOnly = true};

    TempAppDatabase temp_;
};

TEST_F(AppDatabaseSetupTest, FreshInstallationTakesTheDocumentsTwoSettings) {
    // With kLocal saved, every field has a known starting value: notifications go from true to
    // false and the theme from light to dark, while the six other local choices must survive.
    db().saveSettings(kLocal);  // settings alone do not make an installation used
    db().replaceSetup(sampleDocument());
    const AppSettings s = db().loadSettings();
    EXPECT_FALSE(s.notificationsEnabled);
    EXPECT_EQ(s.themeMode, AppThemeMode::dark);
    EXPECT_TRUE(s.onboardingCompleted);
    EXPECT_EQ(s.deviceName, "desk");
    EXPECT_TRUE(s.launchAtLogin);
    EXPECT_FALSE(s.closeToTray);
    EXPECT_EQ(s.locale, AppLocale::fr);
    EXPECT_FALSE(s.backgroundSyncEnabled);
    EXPECT_TRUE(s.backgroundSyncUnmeteredOnly);
}

TEST_F(AppDatabaseSetupTest, FreshInstallationWithoutASettingsRow) {
    db().replaceSetup(sampleDocument());
    const AppSettings s = db().loadSettings();
    // With no row to keep, the device name falls back to the default, the host's name, rather than
    // coming from the document.
    EXPECT_EQ(s.deviceName, hostName());
    EXPECT_FALSE(s.notificationsEnabled);
    EXPECT_EQ(s.themeMode, AppThemeMode::dark);
    EXPECT_TRUE(s.onboardingCompleted);
}

TEST_F(AppDatabaseSetupTest, UsedInstallationKeepsItsOwnSettings) {
    fillExisting();
    db().replaceSetup(sampleDocument());
    const AppSettings s = db().loadSettings();
    EXPECT_TRUE(s.notificationsEnabled);
    EXPECT_EQ(s.themeMode, AppThemeMode::light);
    // Onboarding is marked complete even where the device's other settings win; fillExisting() had
    // stored false.
    EXPECT_TRUE(s.onboardingCompleted);
    EXPECT_EQ(s.deviceName, "desk");
}

TEST_F(AppDatabaseSetupTest, DocumentWithoutSettingsOnAFreshInstallation) {
    SetupDocument doc = sampleDocument();
    // With neither a stored row nor settings in the document, the defaults apply: notifications on
    // and the system theme. Onboarding still ends up completed.
    doc.settings.reset();
    db().replaceSetup(doc);
    const AppSettings s = db().loadSettings();
    EXPECT_TRUE(s.notificationsEnabled);
    EXPECT_EQ(s.themeMode, AppThemeMode::system);
    EXPECT_TRUE(s.onboardingCompleted);
}

TEST_F(AppDatabaseSetupTest, ReplacesEverythingAndPausesEveryPairing) {
    fillExisting();
    const SetupDocument doc = sampleDocument();
    db().replaceSetup(doc);

    const std::vector<Account> accounts = db().listAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].id, "acc-2");  // "Bucket" < "Home NAS"
    // Accounts are listed by label, so the document's first account, "Home NAS", comes back
    // second.
    EXPECT_EQ(accounts[1].settings, doc.accounts[0].settings);
    const std::vector<Pairing> pairings = db().listPairings();
    ASSERT_EQ(pairings.size(), 2u);
    for (const Pairing& p : pairings)
        EXPECT_TRUE(p.paused) << p.id;
    EXPECT_EQ(pairings[1].id, "p-1");
    EXPECT_EQ(pairings[1].concurrency, 8);
    EXPECT_EQ(pairings[1].intervalMinutes, 30);

    // The document's rules as they are; no recommended rules are added.
    const std::vector<FilterRuleRecord> rules = db().listFilterRules("p-1");
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1].id, "r-2");
    // The limit is larger than 32 bits can hold (4,294,967,295 at most), so a narrowed column read
    // or bind would show up here.
    EXPECT_EQ(rules[1].rule.maxSizeBytes(), 5'000'000'000);
    EXPECT_FALSE(rules[1].rule.enabled());
    // An ordinary insertPairing() would have given this pairing four rules, so an empty list shows
    // that the import leaves them out.
    EXPECT_TRUE(db().listFilterRules("p-2").empty());

    EXPECT_TRUE(db().listFilterRules("old-p").empty());
    EXPECT_TRUE(db().listRecentReports().empty());
    EXPECT_TRUE(db().openConflictCounts().empty());
    auto raw = temp_.raw();
    EXPECT_EQ(queryInt(raw, "SELECT COUNT(*) FROM accounts WHERE id = 'old-acc'"), 0);
}

TEST_F(AppDatabaseSetupTest, RejectedDocumentsChangeNothing) {
    fillExisting();
    // Each edit is a plain function pointer, so the lambdas must not capture anything. It breaks
    // one value in an otherwise valid document.
    struct Case {
        const char* name;
        void (*edit)(SetupDocument&);
        std::string text;
    };
    const Case cases[] = {
        {"missing account", [](SetupDocument& d) { d.pairings[0].accountId = "x"; },
         "Invalid argument(s): Pairing references a missing account"},
        {"remote prefix", [](SetupDocument& d) { d.pairings[1].remotePrefix = "a/../../b"; },
         "Invalid argument (remotePrefix): must not contain \".\" or \"..\" segments: "
         "\"a/../../b\""},
        {"local path", [](SetupDocument& d) { d.pairings[1].localPath = "docs"; },
         "Invalid argument (localPath): must be an absolute path: \"docs\""},
        {"concurrency", [](SetupDocument& d) { d.pairings[1].concurrency = 3; },
         "Invalid argument(s): Pairing values are invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps one case's damage from deciding the error of the
        // next.
        SetupDocument doc = sampleDocument();
        c.edit(doc);
        try {
            db().replaceSetup(doc);
            ADD_FAILURE() << "no error";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        // The size is asserted before element 0 is read, since indexing an empty vector would be
        // undefined.
        ASSERT_EQ(db().listPairings().size(), 1u);
        EXPECT_EQ(db().listPairings()[0].id, "old-p");
        EXPECT_FALSE(db().loadSettings().onboardingCompleted);
    }
}

TEST_F(AppDatabaseSetupTest, FailurePartWayRollsEverythingBack) {
    fillExisting();
    auto raw = temp_.raw();
    // The second pairing's insert clashes after accounts, the first pairing
    // and its rules are in.
    raw.exec(
        "CREATE TRIGGER clash BEFORE INSERT ON pairings WHEN NEW.id = 'p-2' "
        "BEGIN SELECT RAISE(ABORT, 'clash'); END");
    EXPECT_THROW(db().replaceSetup(sampleDocument()), SqliteError);

    const std::vector<Account> accounts = db().listAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].id, "old-acc");
    ASSERT_EQ(db().listPairings().size(), 1u);
    EXPECT_FALSE(db().listPairings()[0].paused);
    // These are the four recommended rules of the old pairing, which must be back after the
    // replacement had already removed them.
    EXPECT_EQ(db().listFilterRules("old-p").size(), 4u);
    EXPECT_TRUE(db().listFilterRules("p-1").empty());
    EXPECT_EQ(db().listReports("old-p").size(), 1u);
    EXPECT_EQ(db().openConflictCounts().at("old-p"), 1);
    const AppSettings s = db().loadSettings();
    EXPECT_FALSE(s.onboardingCompleted);
    EXPECT_EQ(s.themeMode, AppThemeMode::light);
}

TEST_F(AppDatabaseSetupTest, ExportCarriesEverythingStored) {
    fillExisting();
    // Dropping the four recommended rules leaves a pairing with none. The export must still hold a
    // key for it with an empty list, which the checks below tell apart from a missing key.
    db().replaceFilterRules("old-p", {});
    // 250 ms plus 123,456 ns is .250123456 s; the formatted time keeps six digits and cuts the
    // rest, giving .250123.
    const auto now =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1'714'555'800'250)) +
        std::chrono::nanoseconds(123'456);
    const SetupDocument doc = db().exportSetup(now);
    EXPECT_EQ(formatSetupTime(doc.exportedAt), "2024-05-01T09:30:00.250123Z");
    ASSERT_TRUE(doc.settings.has_value());
    EXPECT_EQ(doc.settings->themeMode, AppThemeMode::light);
    ASSERT_EQ(doc.accounts.size(), 1u);
    EXPECT_EQ(doc.accounts[0].settings.at("host"), "old.example");
    ASSERT_EQ(doc.pairings.size(), 1u);
    ASSERT_EQ(doc.filtersByPairing.count("old-p"), 1u);
    EXPECT_TRUE(doc.filtersByPairing.at("old-p").empty());
    EXPECT_NO_THROW(doc.validate());

    // Through a file's text into another installation and back out.
    TempAppDatabase other;
    other.db().replaceSetup(SetupDocument::parse(doc.encodeIndented()));
    // The same time is passed again so that the export stamps match and the two encodings can be
    // compared as text.
    const SetupDocument again = other.db().exportSetup(now);
    SetupDocument expected = doc;
    // Importing pauses every pairing, so this is the one difference expected after the round trip.
    expected.pairings[0].paused = true;
    EXPECT_EQ(again.encode(), expected.encode());
}

}  // namespace
}  // namespace wendlemark
