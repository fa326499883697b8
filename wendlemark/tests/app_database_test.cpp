/*
 * Tests the application's SQLite store through its public calls and, where those would hide
 * something, through the file itself. Each test owns a temporary database: db() is the store under
 * test, and raw() opens another connection to the same file that plants unreadable rows, reads
 * columns directly or installs triggers. Transaction tests share one pattern: a trigger makes a
 * chosen statement fail, the call must throw, and the earlier rows must all still be there. Many
 * then drop the trigger and repeat the call to show that it works. Refused arguments are compared
 * by their full message, so a change of wording breaks these tests.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app_db_test_support.h"
#include "data/host_name.h"
#include "data/interrupted_run.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using test::makePairing;
using test::makeReport;
using test::queryInt;
using test::queryText;
using test::TempAppDatabase;

// Runs `fn`, expects an error of type E whose text form is `text`.
template <typename E, typename Fn>
void expectErrorText(Fn&& fn, const std::string& text) {
    // Only type E is caught. An exception of another type leaves this helper and fails the test
    // through the framework, so a wrong error class cannot pass unnoticed.
    try {
        fn();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

// Builds a rule that is valid by itself, so a test that expects a refusal varies only the id, the
// pairing or the position.
FilterRuleRecord record(const std::string& id, const std::string& pairingId, std::int64_t position,
                        const std::string& pattern = "*.log") {
    return FilterRuleRecord{
        .id = id,
        .pairingId = pairingId,
        .position = position,
        .rule = FilterRule(FilterAction::exclude, pattern, FilterTarget::files)};
}

// Keeps the order in which the store lists the rules, so comparing the result checks order as well
// as content.
std::vector<std::string> ruleIds(AppDatabase& db, const std::string& pairingId) {
    std::vector<std::string> ids;
    for (const FilterRuleRecord& r : db.listFilterRules(pairingId))
        ids.push_back(r.id);
    return ids;
}

class AppDatabaseTest : public ::testing::Test {
protected:
    AppDatabase& db() { return temp_.db(); }
    // Hands out a connection apart from the store's own. It sees only what the store has
    // committed, and statements run on it bypass the store's validation.
    sqlite::Database raw() { return temp_.raw(); }
    TempAppDatabase temp_;
};

// ---- accounts -----------------------------------------------------------------

TEST_F(AppDatabaseTest, AccountsRoundTripOrderedByLabelBytes) {
    // Inserted out of order on purpose. Compared as bytes, "Alpha" (0x41) comes before "alpha"
    // (0x61), and both come before "beta"; a comparison that ignores case could not tell the first
    // two apart.
    db().insertAccount({.id = "1",
                        .label = "beta",
                        .kind = ProviderKind::sftp,
                        .settings = {{"host", "example.org"}, {"port", "22"}}});
    db().insertAccount({.id = "2", .label = "Alpha", .kind = ProviderKind::webdav, .settings = {}});
    db().insertAccount({.id = "3", .label = "alpha", .kind = ProviderKind::s3, .settings = {}});
    const std::vector<Account> accounts = db().listAccounts();
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[0].label, "Alpha");
    EXPECT_EQ(accounts[1].label, "alpha");
    EXPECT_EQ(accounts[2].label, "beta");
    EXPECT_EQ(accounts[2].kind, ProviderKind::sftp);
    EXPECT_EQ(accounts[2].settings,
              (std::map<std::string, std::string>{{"host", "example.org"}, {"port", "22"}}));
    auto r = raw();
    EXPECT_EQ(queryText(r, "SELECT settings_json FROM accounts WHERE id = '1'"),
              R"({"host":"example.org","port":"22"})");
    // The separate columns get fixed filler values. The port column stays NULL although the
    // settings hold port 22, because the settings live only in the JSON text.
    EXPECT_EQ(queryText(r,
                        "SELECT endpoint || '|' || ifnull(port, 'NULL') || '|' || use_ssl || "
                        "'|' || region || '|' || bucket FROM accounts WHERE id = '1'"),
              "|NULL|1||");

    db().updateAccount({.id = "1",
                        .label = "gamma",
                        .kind = ProviderKind::webdav,
                        .settings = {{"url", "https://dav"}}});
    // Updating an id that does not exist is neither an error nor an insert; the count of three
    // below confirms it.
    db().updateAccount({.id = "nope", .label = "x", .kind = ProviderKind::s3, .settings = {}});
    // The label "gamma" still sorts after both spellings of alpha, so account 1 stays at index 2.
    EXPECT_EQ(db().listAccounts()[2].label, "gamma");
    EXPECT_EQ(db().listAccounts()[2].settings.at("url"), "https://dav");
    EXPECT_EQ(db().listAccounts().size(), 3u);

    // Unlike an update, inserting under an id already in use is refused by the database itself.
    EXPECT_THROW(
        db().insertAccount({.id = "2", .label = "dup", .kind = ProviderKind::s3, .settings = {}}),
        SqliteError);
    db().deleteAccount("2");
    EXPECT_EQ(db().listAccounts().size(), 2u);
}

TEST_F(AppDatabaseTest, AccountSettingsValuesReadAsText) {
    auto r = raw();
    // The row is written by hand because the store writes string values only. On reading, a
    // number, a boolean and a null must each turn into their JSON spelling: 443 becomes "443" and
    // null becomes "null".
    r.exec(
        R"(INSERT INTO accounts (id, label, kind, settings_json, endpoint, use_ssl, region, bucket)
              VALUES ('a', 'A', 's3', '{"port":443,"useSsl":true,"region":null,"x":"y"}', '', 1, '', ''))");
    const Account a = db().listAccounts().at(0);
    EXPECT_EQ(a.settings,
              (std::map<std::string, std::string>{
                  {"port", "443"}, {"useSsl", "true"}, {"region", "null"}, {"x", "y"}}));
}

TEST_F(AppDatabaseTest, UnreadableAccountRowsFailTheWholeRead) {
    // Three ways to be unreadable: a kind that matches no provider, settings that are valid JSON
    // but not an object, and settings that are not JSON at all.
    const char* cases[] = {
        "INSERT INTO accounts (id, label, kind, settings_json, endpoint, use_ssl, region, bucket) "
        "VALUES ('a', 'A', 'ftp', '{}', '', 1, '', '')",
        "INSERT INTO accounts (id, label, kind, settings_json, endpoint, use_ssl, region, bucket) "
        "VALUES ('a', 'A', 's3', '[1]', '', 1, '', '')",
        "INSERT INTO accounts (id, label, kind, settings_json, endpoint, use_ssl, region, bucket) "
        "VALUES ('a', 'A', 's3', '{oops', '', 1, '', '')",
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        // Each case uses its own database, since the bad rows share the id 'a' and an earlier one
        // would make every later read fail anyway.
        TempAppDatabase temp;
        temp.db().insertAccount(
            {.id = "ok", .label = "Ok", .kind = ProviderKind::s3, .settings = {}});
        auto r = temp.raw();
        r.exec(sql);
        // The readable account "ok" is in the table too, so the read must throw rather than return
        // the rows it could parse. The base error type is expected because the causes differ from
        // case to case.
        EXPECT_THROW(temp.db().listAccounts(), Error);
    }
}

// ---- pairings -----------------------------------------------------------------

TEST_F(AppDatabaseTest, PairingValidationOrderAndMessagesStoreNothing) {
    struct Case {
        std::optional<std::int64_t> interval;
        std::int64_t concurrency;
        const char* text;
    };
    // The first case breaks both values and must report the interval, which fixes the order of the
    // checks. A missing interval is allowed, so the third case gets as far as the concurrency.
    const Case cases[] = {
        {0, 3, "Invalid argument (intervalMinutes): must be greater than zero: 0"},
        {-5, 4, "Invalid argument (intervalMinutes): must be greater than zero: -5"},
        {std::nullopt, 3, "Invalid argument (concurrency): must be 1, 2, 4, or 8: 3"},
        {10, 0, "Invalid argument (concurrency): must be 1, 2, 4, or 8: 0"},
        {10, 16, "Invalid argument (concurrency): must be 1, 2, 4, or 8: 16"},
    };
    const Pairing stored = makePairing("keep");
    db().insertPairing(stored);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Pairing p = makePairing("p");
        p.intervalMinutes = c.interval;
        p.concurrency = c.concurrency;
        expectErrorText<ArgumentError>([&] { db().insertPairing(p); }, c.text);
        Pairing update = stored;
        update.intervalMinutes = c.interval;
        update.concurrency = c.concurrency;
        // The valid new name travels with the bad values. If an update wrote before it checked,
        // the name would no longer read "Docs" below.
        update.name = "changed";
        expectErrorText<ArgumentError>([&] { db().updatePairing(update); }, c.text);
    }
    ASSERT_EQ(db().listPairings().size(), 1u);
    EXPECT_EQ(db().listPairings()[0].name, "Docs");
    auto r = raw();
    // Four rules belong to the stored pairing "keep"; more would mean that a refused insert had
    // left its recommended rules behind.
    EXPECT_EQ(queryInt(r, "SELECT COUNT(*) FROM filter_rules"), 4);
}

TEST_F(AppDatabaseTest, ARemotePrefixWithDotSegmentsIsRefusedAsTheSetupDocumentRefusesIt) {
    const Pairing stored = makePairing("keep");
    db().insertPairing(stored);
    // The dot segment stands alone, first, in the middle and last, so a check that looks at only
    // one place would miss a case.
    for (const char* prefix : {"..", "a/../b", "./x", "x/.", "a/./b"}) {
        SCOPED_TRACE(prefix);
        const std::string text = std::string(
                                     "Invalid argument (remotePrefix): must not contain "
                                     "\".\" or \"..\" segments: \"") +
                                 prefix + "\"";
        Pairing p = makePairing("p");
        p.remotePrefix = prefix;
        expectErrorText<ArgumentError>([&] { db().insertPairing(p); }, text);
        Pairing update = stored;
        update.remotePrefix = prefix;
        expectErrorText<ArgumentError>([&] { db().updatePairing(update); }, text);
    }
    ASSERT_EQ(db().listPairings().size(), 1u);
    EXPECT_EQ(db().listPairings()[0].remotePrefix, stored.remotePrefix);
    // Names that merely hold dots are fine.
    Pairing dots = makePairing("dots");
    // Split at the slashes, the segments are "...hidden", "a..b" and ".c". None of them equals "."
    // or "..", which is what the check compares.
    dots.remotePrefix = "...hidden/a..b/.c";
    EXPECT_NO_THROW(db().insertPairing(dots));
}

TEST_F(AppDatabaseTest, InsertPairingStoresTheRecommendedRulesUpdateAddsNone) {
    Pairing p = makePairing("p1", "Photos");
    // These values differ from one another in kind and are read back one by one, so a swapped or
    // forgotten column shows up.
    p.scheduleKind = ScheduleKind::interval;
    p.intervalMinutes = 15;
    p.paused = true;
    p.concurrency = 8;
    db().insertPairing(p);

    const Pairing back = db().listPairings().at(0);
    EXPECT_EQ(back.id, "p1");
    EXPECT_EQ(back.name, "Photos");
    EXPECT_EQ(back.localPath, "/home/user/p1");
    EXPECT_EQ(back.accountId, "acc");
    EXPECT_EQ(back.remotePrefix, "backup/p1");
    EXPECT_EQ(back.direction, "twoWay");
    EXPECT_EQ(back.scheduleKind, ScheduleKind::interval);
    EXPECT_EQ(back.intervalMinutes, 15);
    EXPECT_TRUE(back.paused);
    EXPECT_EQ(back.concurrency, 8);

    // A recommended rule's id is the pairing's id, then ":recommended:", then its index. Other
    // tests spell these ids out, so changing the scheme breaks them too.
    EXPECT_EQ(ruleIds(db(), "p1"),
              (std::vector<std::string>{"p1:recommended:0", "p1:recommended:1", "p1:recommended:2",
                                        "p1:recommended:3"}));
    const std::vector<FilterRuleRecord> rules = db().listFilterRules("p1");
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(rules[i].position, static_cast<std::int64_t>(i));
        EXPECT_TRUE(rules[i].rule.enabled());
    }
    // The first recommended rule targets folders. The test of stored rules further down relies on
    // this when it gives that rule a size limit.
    EXPECT_EQ(rules[0].rule.target(), FilterTarget::folders);

    Pairing changed = back;
    changed.name = "Pictures";
    changed.direction = "Sideways";  // stays text, whatever it holds
    // Clearing the interval must store NULL, so that it reads back as no value and not as zero or
    // the former 15.
    changed.intervalMinutes = std::nullopt;
    changed.scheduleKind = ScheduleKind::onChange;
    db().updatePairing(changed);
    const Pairing after = db().listPairings().at(0);
    EXPECT_EQ(after.name, "Pictures");
    EXPECT_EQ(after.direction, "Sideways");
    EXPECT_EQ(after.intervalMinutes, std::nullopt);
    EXPECT_EQ(after.scheduleKind, ScheduleKind::onChange);
    // Still four: an update neither adds the recommended rules a second time nor removes them.
    EXPECT_EQ(db().listFilterRules("p1").size(), 4u);

    // A duplicate id fails with the database's error; nothing more is stored.
    EXPECT_THROW(db().insertPairing(makePairing("p1", "Again")), SqliteError);
    EXPECT_EQ(db().listPairings().size(), 1u);
    auto r = raw();
    EXPECT_EQ(queryInt(r, "SELECT COUNT(*) FROM filter_rules"), 4);
}

TEST_F(AppDatabaseTest, InsertPairingIsAllOrNothing) {
    auto r = raw();
    // The trigger refuses the rule at position 2, when the pairing and the rules at positions 0
    // and 1 are already written. All three must disappear with the error.
    r.exec(
        "CREATE TRIGGER no_rules BEFORE INSERT ON filter_rules "
        "WHEN NEW.position = 2 BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    EXPECT_THROW(db().insertPairing(makePairing("p")), SqliteError);
    EXPECT_TRUE(db().listPairings().empty());
    EXPECT_EQ(queryInt(r, "SELECT COUNT(*) FROM filter_rules"), 0);
    EXPECT_EQ(sqlite3_get_autocommit(r.handle()), 1);
}

TEST_F(AppDatabaseTest, UnknownScheduleKindFailsTheRead) {
    db().insertPairing(makePairing("p"));
    auto r = raw();
    // The store writes only known names, so the unknown one is planted through the raw connection.
    // The read must fail with the enum's message instead of choosing some default.
    r.exec("UPDATE pairings SET schedule_kind = 'hourly'");
    expectErrorText<ArgumentError>(
        [&] { db().listPairings(); },
        "Invalid argument (name): No enum value with that name: \"hourly\"");
}

TEST_F(AppDatabaseTest, DeletePairingRemovesItsRowsInOneTransaction) {
    // Pairing "b" gets the same kinds of rows as "a", so a deletion that forgot to filter by
    // pairing would be noticed.
    db().insertPairing(makePairing("a", "A"));
    db().insertPairing(makePairing("b", "B"));
    for (const char* id : {"a", "b"}) {
        db().insertReport(id, makeReport(id, 100, "run"));
        db().insertConflict(id, ConflictRecord{"x.txt", "x (conflict).txt", "desk"}, 100);
    }
    auto r = raw();
    // A forced failure at the last statement rolls the earlier deletions back.
    r.exec(
        "CREATE TRIGGER keep BEFORE DELETE ON pairings "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    EXPECT_THROW(db().deletePairing("a"), SqliteError);
    EXPECT_EQ(db().listPairings().size(), 2u);
    EXPECT_EQ(db().listReports("a").size(), 1u);
    EXPECT_EQ(db().listOpenConflicts("a").size(), 1u);
    EXPECT_EQ(db().listFilterRules("a").size(), 4u);

    r.exec("DROP TRIGGER keep");
    db().deletePairing("a");
    EXPECT_EQ(db().listPairings().size(), 1u);
    EXPECT_TRUE(db().listReports("a").empty());
    EXPECT_TRUE(db().listOpenConflicts("a").empty());
    EXPECT_TRUE(db().listFilterRules("a").empty());
    // One report, one conflict and the four recommended rules of "b" remain, untouched by both the
    // failed and the successful deletion.
    EXPECT_EQ(db().listReports("b").size(), 1u);
    EXPECT_EQ(db().listOpenConflicts("b").size(), 1u);
    EXPECT_EQ(db().listFilterRules("b").size(), 4u);
}

// What a kill leaves: the starts of runs whose ends never came. Each becomes
// a failed report that says so, once; a quit, which knows when it stopped
// them, gives them their duration; a deleted pairing's run is dropped.
TEST_F(AppDatabaseTest, RunsWhoseEndNeverCameBecomeFailedRunsThatWereInterrupted) {
    db().insertPairing(makePairing("a", "A"));
    db().insertPairing(makePairing("b", "B"));
    db().insertPairing(makePairing("gone", "Gone"));
    // This run gets its end recorded, so it must not count as interrupted. The returned id is what
    // recordRunEnd() uses to find the start it closes.
    const std::int64_t finished = db().insertRunStart("a", 100);
    db().recordRunEnd("a", finished, makeReport("a", 100, "done"), true);
    db().insertRunStart("a", 200);
    db().insertRunStart("b", 300);
    db().insertRunStart("gone", 400);
    db().deletePairing("gone");
    auto r = raw();
    // Four runs were started. One ended and one went with its deleted pairing, which leaves the
    // runs started at 200 and 300.
    EXPECT_EQ(test::queryInt(r, "SELECT COUNT(*) FROM runs_in_progress"), 2);

    EXPECT_EQ(db().recordInterruptedRuns(std::nullopt), 2);
    const std::vector<SyncReport> a = db().listReports("a");
    ASSERT_EQ(a.size(), 2u);
    // Newest first: the interrupted run started at 200 precedes the finished one started at 100.
    EXPECT_EQ(a[0].startedAtMs, 200);
    EXPECT_EQ(a[0].status, SyncStatus::failed);
    // Without a stop time nobody knows how long the run lasted, so its duration is stored as zero.
    EXPECT_EQ(a[0].durationMs, 0);
    ASSERT_EQ(a[0].failures.size(), 1u);
    // The failure concerns the run as a whole, so it names no file.
    EXPECT_EQ(a[0].failures[0].relPath, "");
    EXPECT_EQ(a[0].failures[0].message, kRunInterruptedText);
    EXPECT_EQ(a[1].status, SyncStatus::ok);
    EXPECT_EQ(db().listReports("b").at(0).failures.at(0).message, kRunInterruptedText);
    EXPECT_TRUE(db().listReports("gone").empty());
    EXPECT_EQ(test::queryInt(r, "SELECT COUNT(*) FROM runs_in_progress"), 0);
    // The first call consumed the starts, so calling again reports nothing and cannot produce
    // duplicate failures.
    EXPECT_EQ(db().recordInterruptedRuns(std::nullopt), 0);

    db().insertRunStart("b", 1000);
    EXPECT_EQ(db().recordInterruptedRuns(4500), 1);
    // The duration is the stop time given minus the start: 4500 - 1000 = 3500 ms.
    EXPECT_EQ(db().lastReport("b")->durationMs, 3500);
}

// The report, its conflicts and the removal of the run's start are one
// write: a failure part-way leaves the run on record as under way.
TEST_F(AppDatabaseTest, ARunsEndIsStoredAllOrNothing) {
    db().insertPairing(makePairing("a", "A"));
    const std::int64_t run = db().insertRunStart("a", 100);
    SyncReport report = makeReport("a", 100, "done");
    report.conflicts = {{"x.txt", "x (conflict).txt", "desk"}};
    auto r = raw();
    // Blocking the removal of the start while the report and the conflict are allowed in shows
    // whether those two are undone with it.
    r.exec(
        "CREATE TRIGGER keep BEFORE DELETE ON runs_in_progress "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    EXPECT_THROW(db().recordRunEnd("a", run, report, true), SqliteError);
    EXPECT_TRUE(db().listReports("a").empty());
    EXPECT_TRUE(db().listOpenConflicts("a").empty());
    r.exec("DROP TRIGGER keep");
    // The same run id works again, because the failed attempt left the start in place.
    db().recordRunEnd("a", run, report, true);
    EXPECT_EQ(db().listReports("a").size(), 1u);
    EXPECT_EQ(db().listOpenConflicts("a").size(), 1u);
    // Zero interrupted runs means that the successful end also removed the start; otherwise the
    // finished run would be reported as failed as well.
    EXPECT_EQ(db().recordInterruptedRuns(std::nullopt), 0);
}

// When a failing statement makes SQLite end the transaction itself, the
// ROLLBACK that follows has nothing to do: the caller gets the statement's
// error, not "no transaction is active".
TEST_F(AppDatabaseTest, AnAutomaticRollbackKeepsTheOriginalError) {
    db().insertPairing(makePairing("a"));
    auto r = raw();
    // RAISE(ROLLBACK) ends the whole transaction inside SQLite, whereas the RAISE(ABORT) of the
    // other tests undoes only the statement and leaves the transaction for the store to roll back.
    r.exec(
        "CREATE TRIGGER undo BEFORE DELETE ON pairings "
        "BEGIN SELECT RAISE(ROLLBACK, 'forced rollback'); END");
    try {
        db().deletePairing("a");
        ADD_FAILURE() << "no error";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.message(), "forced rollback");
    }
    EXPECT_EQ(db().listReports("a").size(), 0u);
    // The rules are back although the deletion of the pairing row is the last step of
    // deletePairing(), so SQLite's own rollback covered the earlier steps.
    EXPECT_EQ(db().listFilterRules("a").size(), 4u);
    db().insertPairing(makePairing("b"));  // no transaction was left open
}

// ---- filter rules -------------------------------------------------------------

TEST_F(AppDatabaseTest, ReplaceFilterRulesValidatesAndStoresNothingOnRejection) {
    db().insertPairing(makePairing("p"));
    // In order: a lone rule at position 1 instead of 0, an empty id, a rule of another pairing,
    // one id used twice, and one position used twice. All five get the same message.
    const std::vector<std::vector<FilterRuleRecord>> invalid = {
        {record("a", "p", 1)},
        {record("", "p", 0)},
        {record("a", "other", 0)},
        {record("a", "p", 0), record("a", "p", 1)},
        {record("a", "p", 0), record("b", "p", 0)},
    };
    for (const auto& records : invalid) {
        expectErrorText<ArgumentError>(
            [&] { db().replaceFilterRules("p", records); },
            "Invalid argument(s): Filter rule IDs and pairing references must be valid");
        // The four recommended rules survive each refusal, so the list is checked before the old
        // rules are removed.
        EXPECT_EQ(db().listFilterRules("p").size(), 4u);
    }

    // Sets every optional bound to a different number and turns the rule off, so a bound stored in
    // the wrong column or a lost flag shows in the checks below.
    FilterRuleRecord bounded{.id = "big",
                             .pairingId = "p",
                             .position = 1,
                             .rule = FilterRule(FilterAction::include, "*.iso", FilterTarget::both,
                                                {.enabled = false,
                                                 .minSizeBytes = 10,
                                                 .maxSizeBytes = 20,
                                                 .modifiedAfterMs = 1000,
                                                 .modifiedBeforeMs = 2000})};
    db().replaceFilterRules("p", {record("z", "p", 0), bounded});
    const std::vector<FilterRuleRecord> rules = db().listFilterRules("p");
    ASSERT_EQ(rules.size(), 2u);
    // "z" comes first because of its position 0; ordering by id would have put "big" ahead of it.
    EXPECT_EQ(rules[0].id, "z");
    EXPECT_EQ(rules[1].id, "big");
    EXPECT_EQ(rules[1].pairingId, "p");
    EXPECT_EQ(rules[1].position, 1);
    EXPECT_EQ(rules[1].rule.action(), FilterAction::include);
    EXPECT_EQ(rules[1].rule.target(), FilterTarget::both);
    EXPECT_EQ(rules[1].rule.pattern(), "*.iso");
    EXPECT_FALSE(rules[1].rule.enabled());
    EXPECT_EQ(rules[1].rule.minSizeBytes(), 10);
    EXPECT_EQ(rules[1].rule.maxSizeBytes(), 20);
    EXPECT_EQ(rules[1].rule.modifiedAfterMs(), 1000);
    EXPECT_EQ(rules[1].rule.modifiedBeforeMs(), 2000);

    // An empty list is valid input and clears the rules, rather than being refused or ignored.
    db().replaceFilterRules("p", {});
    EXPECT_TRUE(db().listFilterRules("p").empty());
}

TEST_F(AppDatabaseTest, ReplaceFilterRulesRollsBackOnADatabaseError) {
    db().insertPairing(makePairing("p"));
    db().insertPairing(makePairing("q", "Q"));
    // An id that another pairing already uses clashes with its primary key.
    EXPECT_THROW(
        db().replaceFilterRules("p", {record("new", "p", 0), record("q:recommended:0", "p", 1)}),
        SqliteError);
    // The new list refers only to "p" and repeats no id, so it passes the argument check and fails
    // in the database. By then the old rules were on their way out, and the rollback must bring
    // them back.
    EXPECT_EQ(ruleIds(db(), "p").front(), "p:recommended:0");
    EXPECT_EQ(db().listFilterRules("p").size(), 4u);
}

TEST_F(AppDatabaseTest, ReorderFilterRules) {
    db().insertPairing(makePairing("p"));
    db().insertPairing(makePairing("q", "Q"));
    const std::string kText =
        "Invalid argument(s): Rule order must contain every pairing rule exactly once";
    // In order: one rule missing, one repeated so that the count still matches, one taken from
    // another pairing, one too many, and none at all. The second and third show that comparing the
    // counts alone is not enough.
    const std::vector<std::vector<std::string>> invalid = {
        {"p:recommended:0", "p:recommended:1", "p:recommended:2"},
        {"p:recommended:0", "p:recommended:1", "p:recommended:2", "p:recommended:2"},
        {"p:recommended:0", "p:recommended:1", "p:recommended:2", "q:recommended:3"},
        {"p:recommended:0", "p:recommended:1", "p:recommended:2", "p:recommended:3", "x"},
        {},
    };
    for (const auto& order : invalid) {
        expectErrorText<ArgumentError>([&] { db().reorderFilterRules("p", order); }, kText);
        EXPECT_EQ(ruleIds(db(), "p").front(), "p:recommended:0");
    }
    const std::vector<std::string> order = {"p:recommended:3", "p:recommended:0", "p:recommended:2",
                                            "p:recommended:1"};
    db().reorderFilterRules("p", order);
    // The rules now list in the requested order, and the loop below checks that their positions
    // were renumbered 0 to 3 without gaps.
    EXPECT_EQ(ruleIds(db(), "p"), order);
    const std::vector<FilterRuleRecord> rules = db().listFilterRules("p");
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(rules[i].position, static_cast<std::int64_t>(i));
    }
    // The rules of "q" keep their order, so the renumbering is confined to the pairing named.
    EXPECT_EQ(ruleIds(db(), "q").front(), "q:recommended:0");
    // A pairing without rules accepts only the empty order.
    db().reorderFilterRules("none", {});
}

TEST_F(AppDatabaseTest, StoredRulesAreRebuiltThroughValidation) {
    db().insertPairing(makePairing("p"));
    auto r = raw();
    // Same position: the id decides.
    r.exec("UPDATE filter_rules SET position = 0");
    EXPECT_EQ(ruleIds(db(), "p"), (std::vector<std::string>{"p:recommended:0", "p:recommended:1",
                                                            "p:recommended:2", "p:recommended:3"}));
    // Rule 0 targets folders, and a folder rule may not carry a size limit. SQL accepts the value,
    // so the error comes from rebuilding the rule on reading.
    r.exec("UPDATE filter_rules SET min_size_bytes = 5 WHERE id = 'p:recommended:0'");
    expectErrorText<ArgumentError>(
        [&] { db().listFilterRules("p"); },
        "Invalid argument(s): folder rules cannot have metadata predicates");
    // The size limit is cleared in the same statement, so the unknown action is the only thing
    // left for the read to refuse.
    r.exec("UPDATE filter_rules SET min_size_bytes = NULL, action = 'skip'");
    EXPECT_THROW(db().listFilterRules("p"), ArgumentError);
}

// ---- activity -----------------------------------------------------------------

TEST_F(AppDatabaseTest, ReportsNewestFirstWithLimits) {
    // A pairing without reports is not an error: the single lookup gives no value and the list is
    // empty.
    EXPECT_EQ(db().lastReport("p"), std::nullopt);
    EXPECT_TRUE(db().listReports("p").empty());

    for (int i = 0; i < 55; ++i)
        db().insertReport("p", makeReport("p", 1000 + i, std::to_string(i)));
    // Shares its start time, 1054, with the last report of the loop. Of two equal times the row
    // inserted later counts as newer.
    db().insertReport("p", makeReport("p", 1054, "same-time-later-row"));
    for (int i = 0; i < 10; ++i)
        db().insertReport("q", makeReport("q", 5000 + i, "q" + std::to_string(i)));

    const std::vector<SyncReport> reports = db().listReports("p");
    ASSERT_EQ(reports.size(), 50u);
    EXPECT_EQ(reports[0].notes, std::vector<std::string>{"same-time-later-row"});
    EXPECT_EQ(reports[1].notes, std::vector<std::string>{"54"});
    // Index 0 is the extra row and index 1 is "54", so index n holds 55 - n: index 49 holds "6".
    // The default limit of 50 cuts off the six oldest of 56 rows.
    EXPECT_EQ(reports[49].notes, std::vector<std::string>{"6"});
    EXPECT_EQ(db().listReports("p", 3).size(), 3u);
    EXPECT_EQ(db().listReports("p", 100).size(), 56u);
    EXPECT_EQ(db().lastReport("p")->notes, std::vector<std::string>{"same-time-later-row"});
    EXPECT_EQ(db().lastReport("q")->startedAtMs, 5009);

    const std::vector<PairingReport> recent = db().listRecentReports();
    // The default limit across all pairings is 60: the ten reports of "q", then the newest 50 of
    // "p". That ends at start time 1006, the same report that closes the list above.
    ASSERT_EQ(recent.size(), 60u);
    EXPECT_EQ(recent[0].pairingId, "q");
    EXPECT_EQ(recent[0].report.startedAtMs, 5009);
    EXPECT_EQ(recent[9].report.startedAtMs, 5000);
    EXPECT_EQ(recent[10].report.notes, std::vector<std::string>{"same-time-later-row"});
    EXPECT_EQ(recent[59].report.startedAtMs, 1006);
}

TEST_F(AppDatabaseTest, TheNewestReportsOfSeveralPairingsMatchEachOnesOwn) {
    // Pairings without reports are left out of the map instead of being given an empty report, and
    // an empty request gives an empty map.
    EXPECT_TRUE(db().lastReports({"p", "q"}).empty());
    EXPECT_TRUE(db().lastReports({}).empty());

    // Interleaved, with ties on the start time (the later row wins) and an
    // older row inserted after newer ones.
    db().insertReport("p", makeReport("p", 300, "p-300"));
    db().insertReport("q", makeReport("q", 300, "q-300"));
    db().insertReport("p", makeReport("p", 300, "p-300-later-row"));
    db().insertReport("q", makeReport("q", 100, "q-100"));
    db().insertReport("r", makeReport("r", 50, "r-50"));
    for (int i = 0; i < 20; ++i)
        db().insertReport("busy", makeReport("busy", 1000 + i, std::to_string(i)));

    // Asks for "p" twice and for a pairing that has no reports. Neither may add an entry, so three
    // remain: "p", "q" and "r".
    const std::map<std::string, SyncReport> last =
        db().lastReports({"p", "q", "r", "never-synced", "p"});
    ASSERT_EQ(last.size(), 3u);
    for (const std::string id : {"p", "q", "r"}) {
        ASSERT_TRUE(last.contains(id)) << id;
        // The single lookup serves as the reference, so the two queries must agree on what newest
        // means, ties included.
        EXPECT_EQ(last.at(id).toJsonText(), db().lastReport(id)->toJsonText()) << id;
    }
    EXPECT_EQ(last.at("p").notes, std::vector<std::string>{"p-300-later-row"});
    // The row for time 100 was inserted after the one for 300, so choosing the highest row id
    // would give the wrong report here.
    EXPECT_EQ(last.at("q").notes, std::vector<std::string>{"q-300"});
    EXPECT_EQ(db().lastReports({"busy"}).at("busy").notes, std::vector<std::string>{"19"});
}

TEST_F(AppDatabaseTest, ReportJsonRoundTripsAndABadRowFailsTheRead) {
    SyncReport report = makeReport("p", 42, "note");
    // Gives the counters, the status and both lists values of their own, so a field left out of
    // the JSON would be missed in the comparison.
    report.durationMs = 7;
    report.filesTransferred = 3;
    report.bytesTransferred = 1 << 20;
    report.filesDeleted = 1;
    report.status = SyncStatus::partial;
    report.failures = {{"a/b.txt", "SocketError: reset"}};
    report.conflicts = {{"c.txt", "c (conflict).txt", "desk"}};
    db().insertReport("p", report);
    auto r = raw();
    EXPECT_EQ(queryText(r, "SELECT report_json FROM activity"), report.toJsonText());
    // The start time is also kept in its own column, apart from the JSON text.
    EXPECT_EQ(queryInt(r, "SELECT started_at_ms FROM activity"), 42);
    const SyncReport back = db().lastReport("p").value();
    EXPECT_EQ(back.toJsonText(), report.toJsonText());

    // An empty array is valid JSON but not a report. One such row makes both lists throw, although
    // the good row is still there.
    r.exec("INSERT INTO activity (pairing_id, started_at_ms, report_json) VALUES ('p', 1, '[]')");
    EXPECT_THROW(db().listReports("p"), FormatError);
    EXPECT_THROW(db().listRecentReports(), FormatError);
    // A number beyond a double's range is unreadable JSON like any other.
    r.exec("DELETE FROM activity");
    r.exec(
        "INSERT INTO activity (pairing_id, started_at_ms, report_json) "
        "VALUES ('p', 1, '{\"durationMs\":1E400}')");
    EXPECT_THROW(db().listReports("p"), FormatError);
}

TEST_F(AppDatabaseTest, TheRecentActivityQueriesAnswerAfterAnErrorAndAfterAMove) {
    for (int i = 0; i < 3; ++i)
        db().insertReport("p", makeReport("p", 100 + i, "n" + std::to_string(i)));
    auto r = raw();
    r.exec("INSERT INTO activity (pairing_id, started_at_ms, report_json) VALUES ('p', 50, '[]')");
    // The row's id is looked up by its start time, 50, which none of the good reports (100 to 102)
    // uses.
    const std::int64_t bad = queryInt(r, "SELECT id FROM activity WHERE started_at_ms = 50");
    EXPECT_THROW(db().reportWithId(bad), FormatError);
    // The failed read holds nothing open: another connection still deletes.
    r.exec("DELETE FROM activity WHERE id = " + std::to_string(bad));

    const std::vector<AppDatabase::ReportKey> keys = db().listRecentReportKeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].startedAtMs, 102);
    EXPECT_EQ(db().reportWithId(keys[0].id)->report.notes, std::vector<std::string>{"n2"});
    EXPECT_FALSE(db().reportWithId(bad).has_value());
    // The bound is inclusive: of the start times 100, 101 and 102, the last two count.
    EXPECT_EQ(db().reportCountSince(101), 2);

    // The store has already run these queries once, so whatever it keeps for them must move along
    // and still work from the new object.
    AppDatabase moved(std::move(db()));
    moved.insertReport("q", makeReport("q", 200, "later"));
    EXPECT_EQ(moved.listRecentReportKeys().size(), 4u);
    EXPECT_EQ(moved.reportWithId(moved.listRecentReportKeys()[0].id)->pairingId, "q");
    // The report at 200 joins those at 101 and 102.
    EXPECT_EQ(moved.reportCountSince(101), 3);
    // Moves the store back, so that the fixture's object is usable again. The count of four covers
    // the three original reports and the one added while it was moved.
    db() = std::move(moved);
    EXPECT_EQ(db().reportCountSince(0), 4);
}

TEST_F(AppDatabaseTest, OneReadHoldsTheFileAsItWasUntilItsEnd) {
    db().insertReport("p", makeReport("p", 100, "n"));
    auto r = raw();
    // With no waiting time, a blocked write fails at once. The read and the write run on the same
    // thread, so waiting could never help.
    r.exec("PRAGMA busy_timeout = 0");
    const auto otherWrite = [&r] {
        try {
            r.exec(
                "INSERT INTO activity (pairing_id, started_at_ms, report_json) "
                "VALUES ('q', 1, '[]')");
            return true;
        } catch (const SqliteError&) {
            return false;
        }
    };

    std::int64_t count = 0;
    // Starts as true, so the check below passes only if the body really ran and the write was
    // really refused.
    bool writtenMeanwhile = true;
    db().inOneRead([&] {
        count = db().reportCountSince(0);
        writtenMeanwhile = otherWrite();
        // Nested, it runs in the read already open.
        db().inOneRead([&] { count += db().reportCountSince(0); });
        EXPECT_EQ(db().listRecentReportKeys().size(), 1u);
    });
    // One report counted by the outer read plus the same one counted by the nested read makes two.
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(writtenMeanwhile);
    // The same write succeeds now, so it was the open read that held it back and not a mistake in
    // the statement.
    EXPECT_TRUE(otherWrite());

    // A failing body: its error passes on, and nothing stays open.
    const std::int64_t bad = queryInt(r, "SELECT id FROM activity WHERE pairing_id = 'q'");
    EXPECT_THROW(db().inOneRead([&] { db().reportWithId(bad); }), FormatError);
    // With a waiting time of zero, this deletion would throw if the failed read still held its
    // lock.
    r.exec("DELETE FROM activity WHERE id = " + std::to_string(bad));
    db().inOneRead([&] { count = db().reportCountSince(0); });
    EXPECT_EQ(count, 1);
}

// ---- conflicts ----------------------------------------------------------------

TEST_F(AppDatabaseTest, ConflictsCountsOrderAndResolution) {
    // "b.txt" and "c.txt" share the time 200 and "a.txt" is older but inserted later. The list
    // must therefore run a, b, c: by time first, then by id.
    db().insertConflict("p", {"b.txt", "b (conflict).txt", "desk"}, 200);
    db().insertConflict("p", {"a.txt", "a (conflict).txt", "desk"}, 100);
    db().insertConflict("p", {"c.txt", "c (conflict).txt", "desk"}, 200);
    db().insertConflict("q", {"q.txt", "q (conflict).txt", "laptop"}, 50);

    EXPECT_EQ(db().openConflictCounts(), (std::map<std::string, std::int64_t>{{"p", 3}, {"q", 1}}));
    const std::vector<ConflictRow> rows = db().listOpenConflicts("p");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].relPath, "a.txt");
    EXPECT_EQ(rows[0].conflictRelPath, "a (conflict).txt");
    EXPECT_EQ(rows[1].relPath, "b.txt");
    EXPECT_EQ(rows[2].relPath, "c.txt");
    EXPECT_LT(rows[1].id, rows[2].id);

    const std::int64_t qId = db().listOpenConflicts("q").at(0).id;
    db().resolveConflict(qId, ConflictResolution::keepBoth, 999);
    // A pairing without open conflicts leaves the map entirely; it does not stay with a count of
    // zero.
    EXPECT_EQ(db().openConflictCounts(), (std::map<std::string, std::int64_t>{{"p", 3}}));
    auto r = raw();
    // The row is kept after its resolution, with the time, the choice and the device that made the
    // copy.
    EXPECT_EQ(queryText(r,
                        "SELECT resolved_at_ms || ' ' || resolution || ' ' || device "
                        "FROM conflicts WHERE pairing_id = 'q'"),
              "999 keepBoth laptop");
    // The conflicts of the other pairing must remain unresolved, which is stored as NULL.
    EXPECT_EQ(
        queryText(r, "SELECT ifnull(resolution, 'NULL') FROM conflicts WHERE rel_path = 'a.txt'"),
        "NULL");
}

TEST_F(AppDatabaseTest, BulkResolutionIsOneTransaction) {
    for (const char* path : {"a", "b", "c"}) {
        db().insertConflict("p", {path, std::string(path) + " (conflict)", "desk"}, 1);
    }
    const std::vector<ConflictRow> rows = db().listOpenConflicts("p");
    // The map is ordered by id, so the choice for "a" comes before the refused one for "c". "b"
    // gets no choice and has to stay open.
    const std::map<std::int64_t, ConflictResolution> choices = {
        {rows[0].id, ConflictResolution::keepMine}, {rows[2].id, ConflictResolution::keepTheirs}};

    auto r = raw();
    r.exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON conflicts WHEN NEW.resolution = 'keepTheirs' "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    EXPECT_THROW(db().resolveConflicts(choices, 500), SqliteError);
    // All three are open again, so the mark already set on "a" was undone with the refused one.
    EXPECT_EQ(db().listOpenConflicts("p").size(), 3u);

    r.exec("DROP TRIGGER refuse");
    db().resolveConflicts(choices, 500);
    const std::vector<ConflictRow> open = db().listOpenConflicts("p");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].relPath, "b");
    EXPECT_EQ(queryText(r,
                        "SELECT group_concat(rel_path || '=' || resolution || '@' || "
                        "resolved_at_ms, ',') FROM (SELECT * FROM conflicts "
                        "WHERE resolution IS NOT NULL ORDER BY id)"),
              "a=keepMine@500,c=keepTheirs@500");
    // An empty map must be accepted without an error.
    db().resolveConflicts({}, 1);
}

TEST_F(AppDatabaseTest, AppliedChoicesAreMarkedAndNotedTogetherOrNotAtAll) {
    for (const char* path : {"a", "b", "c"}) {
        db().insertConflict("p", {path, std::string(path) + " (conflict)", "desk"}, 1);
    }
    const std::vector<ConflictRow> rows = db().listOpenConflicts("p");
    const std::map<std::int64_t, ConflictResolution> two = {
        {rows[0].id, ConflictResolution::keepMine}, {rows[1].id, ConflictResolution::keepBoth}};

    auto r = raw();
    // Blocks the note in the activity table rather than the marks, so the marks can only disappear
    // if both belong to one transaction.
    r.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON activity "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    EXPECT_THROW(db().recordResolvedConflicts("p", two, 700), SqliteError);
    EXPECT_EQ(db().listOpenConflicts("p").size(), 3u) << "the marks went with the failed note";
    r.exec("DROP TRIGGER refuse");

    db().recordResolvedConflicts("p", two, 700);
    // A single choice and a later time: the note must use the singular, and this report must list
    // ahead of the one from 700.
    db().recordResolvedConflicts("p", {{rows[2].id, ConflictResolution::keepTheirs}}, 800);
    db().recordResolvedConflicts("p", {}, 900);
    EXPECT_TRUE(db().listOpenConflicts("p").empty());
    EXPECT_EQ(queryText(r,
                        "SELECT group_concat(rel_path || '=' || resolution || '@' || "
                        "resolved_at_ms, ',') FROM (SELECT * FROM conflicts ORDER BY id)"),
              "a=keepMine@700,b=keepBoth@700,c=keepTheirs@800");
    const std::vector<SyncReport> reports = db().listReports("p");
    ASSERT_EQ(reports.size(), 2u) << "an empty map notes nothing";
    // Comparing the full JSON also shows that the note is an ordinary report that differs from
    // makeReport()'s values in nothing but its time and text.
    SyncReport expected = makeReport("p", 800, "resolved 1 conflict");
    EXPECT_EQ(reports[0].toJsonText(), expected.toJsonText());
    expected = makeReport("p", 700, "resolved 2 conflicts");
    EXPECT_EQ(reports[1].toJsonText(), expected.toJsonText());
}

// ---- settings -----------------------------------------------------------------

TEST_F(AppDatabaseTest, LoadSettingsWithoutARowGivesDefaultsAndWritesNothing) {
    const AppSettings s = db().loadSettings();
    EXPECT_EQ(s.deviceName, hostName());
    EXPECT_TRUE(s.notificationsEnabled);
    EXPECT_FALSE(s.onboardingCompleted);
    auto r = raw();
    // Loading must not store the defaults as a side effect.
    EXPECT_EQ(queryInt(r, "SELECT COUNT(*) FROM settings"), 0);
}

TEST_F(AppDatabaseTest, SaveSettingsCreatesThenOverwritesTheRow) {
    // Most of these values differ from the defaults seen elsewhere in the tests, such as
    // notifications on and the system theme, so a field that was never saved cannot pass by
    // accident.
    const AppSettings first{.deviceName = "desk",
                            .launchAtLogin = true,
                            .notificationsEnabled = false,
                            .closeToTray = false,
                            .themeMode = AppThemeMode::dark,
                            .locale = AppLocale::ja,
                            .onboardingCompleted = true,
                            .backgroundSyncEnabled = false,
                            .backgroundSyncUnmeteredOnly = true};
    db().saveSettings(first);
    AppSettings s = db().loadSettings();
    EXPECT_EQ(s.deviceName, "desk");
    EXPECT_TRUE(s.launchAtLogin);
    EXPECT_FALSE(s.notificationsEnabled);
    EXPECT_FALSE(s.closeToTray);
    EXPECT_EQ(s.themeMode, AppThemeMode::dark);
    EXPECT_EQ(s.locale, AppLocale::ja);
    EXPECT_TRUE(s.onboardingCompleted);
    EXPECT_FALSE(s.backgroundSyncEnabled);
    EXPECT_TRUE(s.backgroundSyncUnmeteredOnly);

    // Only the name and the theme change. The other fields come from the first settings and must
    // survive the overwrite.
    db().saveSettings(first.copyWith({.deviceName = "laptop", .themeMode = AppThemeMode::light}));
    s = db().loadSettings();
    EXPECT_EQ(s.deviceName, "laptop");
    EXPECT_EQ(s.themeMode, AppThemeMode::light);
    EXPECT_FALSE(s.backgroundSyncEnabled);
    auto r = raw();
    // The second save replaced the row; had it inserted another, the count would be two.
    EXPECT_EQ(queryInt(r, "SELECT COUNT(*) FROM settings"), 1);
    EXPECT_EQ(queryText(r, "SELECT theme_mode || ' ' || locale FROM settings"), "light ja");
}

TEST_F(AppDatabaseTest, StoredSettingsNames) {
    db().saveSettings(AppSettings{.deviceName = "d"});
    auto r = raw();
    r.exec("UPDATE settings SET locale = 'tlh'");
    // An unknown locale falls back to the system's instead of failing, unlike an unknown theme,
    // which makes the whole load throw below.
    EXPECT_EQ(db().loadSettings().locale, AppLocale::system);
    // The unknown locale is still stored at this point, so the error naming "sepia" can come only
    // from the theme.
    r.exec("UPDATE settings SET theme_mode = 'sepia'");
    expectErrorText<ArgumentError>(
        [&] { db().loadSettings(); },
        "Invalid argument (name): No enum value with that name: \"sepia\"");
}

}  // namespace
}  // namespace wendlemark
