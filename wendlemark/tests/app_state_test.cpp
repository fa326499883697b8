// The application state's notifiers over a real application database and
// sync index file, with an in-memory keychain: writes before state, the
// account merge and its queue, the refusals, and the provider
// specification of a pairing.
#include "state/app_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>

#include "app_state_fixture.h"
#include "data/keychain_error.h"
#include "index/sqlite_index_store.h"
#include "l10n/app_localizations_lookup.h"
#include "l10n/localized_sync_error.h"
#include "state/state_messages.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using ::testing::HasSubstr;
using testkit::failureText;
using testkit::thrownText;
using testkit::waitFor;
using testkit::waitUntil;

// Keeps the order of the list, so a comparison with the result checks which accounts are there and
// in what order.
std::vector<std::string> accountIds(const std::vector<Account>& accounts) {
    std::vector<std::string> ids;
    for (const Account& account : accounts)
        ids.push_back(account.id);
    return ids;
}

// Joins the id and the stored position, as in mine@2, so one comparison catches a rule in the
// wrong place in the list as well as a rule whose position number is wrong.
std::vector<std::string> ruleIds(const std::vector<FilterRuleRecord>& records) {
    std::vector<std::string> ids;
    for (const FilterRuleRecord& record : records)
        ids.push_back(record.id + "@" + std::to_string(record.position));
    return ids;
}

// Goes through a real StateError instead of the bare message, so the expected text holds whatever
// what() makes of the message and can be compared for equality with a caught failure.
std::string stateErrorText(std::string_view message) {
    return StateError(std::string(message)).what();
}

// Adds nothing to the fixture; it gives these tests their suite name and brings its database,
// keychain, runner and clock into their scope.
class AppStateTest : public testkit::AppStateFixture {};

// Each construction withholds one piece and passes the others in full, so the ArgumentError can
// only be about that piece. The constructor itself has to throw, not a later use.
TEST_F(AppStateTest, RefusesToStartWithoutWhatHasNoDefault) {
    AppStateOptions options;
    options.runner = &runner_;
    options.folderWatcher = folderWatcher_;
    // The package information is passed as a function that returns a future; a ready one will do
    // here, since these constructions are meant to fail before its content matters.
    const auto package = [] { return QtFuture::makeReadyFuture(PackageInfo{}); };
    const auto clock = timers_->clock();
    const std::string hosts = (dir_.path() / "known_hosts").string();
    EXPECT_THROW(
        AppState(db(), nullptr, indexPath_, hosts, notifications_, clock, package, options),
        ArgumentError);
    EXPECT_THROW(AppState(db(), keychain_, "", hosts, notifications_, clock, package, options),
                 ArgumentError);
    EXPECT_THROW(AppState(db(), keychain_, indexPath_, "", notifications_, clock, package, options),
                 ArgumentError);
    EXPECT_THROW(AppState(db(), keychain_, indexPath_, hosts, notifications_, {}, package, options),
                 ArgumentError);
    EXPECT_THROW(AppState(db(), keychain_, indexPath_, hosts, notifications_, clock, {}, options),
                 ArgumentError);
    // A copy, so that the runner stays set and the folder watcher is the one option taken away.
    AppStateOptions unwatched = options;
    unwatched.folderWatcher = nullptr;
    EXPECT_THROW(
        AppState(db(), keychain_, indexPath_, hosts, notifications_, clock, package, unwatched),
        ArgumentError);

    // Given, the known-hosts file is the one every provider of the
    // application trusts SSH hosts by.
    EXPECT_EQ(state().providerFactory().settings().sftpKnownHostsPath, hosts);
    EXPECT_EQ(state().indexDbPath(), indexPath_);
}

TEST_F(AppStateTest, SettingsAreWrittenBeforeTheyChangeAndTheLanguageCellFollowsThem) {
    // Collects the locale before and after each announced change; the list is compared as a whole
    // at the end, which checks the number and order of the signals too.
    std::vector<std::pair<AppLocale, AppLocale>> changes;
    QObject::connect(&state().settings(), &SettingsNotifier::changed,
                     [&](const AppSettings& previous, const AppSettings& current) {
                         changes.emplace_back(previous.locale, current.locale);
                     });
    EXPECT_EQ(state().l10n().localeName(), "en");

    // Saving replaces the whole settings value, so the new one is made from the current state with
    // one field changed. The database is then read directly, past the notifier, to see that the
    // write took place.
    state().settings().save(state().settings().state().copyWith({.locale = AppLocale::de}));
    EXPECT_EQ(db().loadSettings().locale, AppLocale::de);
    EXPECT_EQ(state().l10n().localeName(), "de");
    // Touches a field other than the locale. It must keep the stored German and still announces a
    // change, which is the pair from de to de in the list below.
    state().settings().completeOnboarding();
    EXPECT_TRUE(db().loadSettings().onboardingCompleted);
    EXPECT_EQ(db().loadSettings().locale, AppLocale::de);

    // Writes to the database behind the notifier's back, which announces nothing; the notifier
    // learns of French only through reload(), which also returns what it read.
    AppSettings elsewhere = db().loadSettings();
    elsewhere.locale = AppLocale::fr;
    db().saveSettings(elsewhere);
    EXPECT_EQ(state().settings().reload().locale, AppLocale::fr);
    EXPECT_EQ(state().l10n().localeName(), "fr");
    // Three entries for four writes and reads: the save, the finished onboarding and the reload.
    // The direct database write adds none.
    EXPECT_EQ(changes,
              (std::vector<std::pair<AppLocale, AppLocale>>{{AppLocale::system, AppLocale::de},
                                                            {AppLocale::de, AppLocale::de},
                                                            {AppLocale::de, AppLocale::fr}}));
}

// The two lookups differ when the first system language has no translation. From sv-SE and de-DE
// the window skips Swedish and takes German, while the tray looks at Swedish alone and falls back
// to English.
TEST_F(AppStateTest, TheWindowWalksThePreferredLocalesWhereTheTrayTakesTheFirstAtEachUse) {
    systemLocales_ = {"sv-SE", "de-DE"};
    EXPECT_EQ(state().l10n().localeName(), "de");
    EXPECT_EQ(state().outsideWindowLocalizations().localeName(), "en");

    // No setting is saved: the tray reads the system's languages anew.
    systemLocales_ = {"fr-FR", "de-DE"};
    // The tray now sees fr-FR first and answers French. The window's language was settled before
    // the list changed, and asking for it again does not settle it anew.
    EXPECT_EQ(state().outsideWindowLocalizations().localeName(), "fr");
    EXPECT_EQ(state().l10n().localeName(), "de");

    // A saved language outranks the system's list in both places.
    state().settings().save(state().settings().state().copyWith({.locale = AppLocale::ja}));
    EXPECT_EQ(state().outsideWindowLocalizations().localeName(), "ja");
    EXPECT_EQ(state().l10n().localeName(), "ja");
}

// An empty value in an update means unchanged, not cleared. The three updates cover nothing to
// write, a merge with what is stored, and no stored item at all.
TEST_F(AppStateTest, AnAccountUpdateLaysOnlyTheNonEmptySecretsOverTheStoredOnes) {
    Account account = storeAccount("acc");
    // A member a rewrite would drop: the item's text shows whether it was
    // written again.
    const std::string raw = R"({"password":"old","privateKey":"key","extra":1})";
    // Set directly in the keychain, since this text holds a member the secrets given in this test
    // do not name.
    keychain_->setItem(SecretsStore::itemKey("acc"), raw);

    account.label = "Renamed";
    // Both values are empty, so the item must not be touched and its text stays the same to the
    // last character, while the new label is still stored and shown.
    waitFor(state().accounts().update(account, {{"password", ""}, {"privateKey", ""}}));
    EXPECT_EQ(keychainItem("acc"), raw);
    EXPECT_EQ(state().accounts().state().front().label, "Renamed");

    // The new password replaces the old one and the empty privateKey keeps the stored key. This
    // time the item is written again, so the extra member is gone from its text.
    waitFor(state().accounts().update(account, {{"password", "new"}, {"privateKey", ""}}));
    EXPECT_EQ(keychainItem("acc"), R"({"password":"new","privateKey":"key"})");

    // No stored item: the given values become the item.
    waitFor(state().secrets().deleteSecret("acc"));
    waitFor(state().accounts().update(account, {{"token", "t"}}));
    EXPECT_EQ(keychainItem("acc"), R"({"token":"t"})");
}

// The removal must be refused as a whole: the row, the notifier's list and the keychain item are
// each compared with what was there before.
TEST_F(AppStateTest, AnAccountThatTwoPairingsUseCannotBeRemoved) {
    storeAccount("acc");
    storePairing("p1");
    storePairing("p2");
    const std::optional<std::string> item = keychainItem("acc");

    // The call stands outside the try block, so the refusal has to arrive through the future; an
    // exception thrown by remove() itself would fail the test.
    QFuture<void> removal = state().accounts().remove("acc");
    try {
        waitFor(removal);
        // Reached only if the wait returns normally; without it a removal that went through would
        // pass this block unnoticed.
        ADD_FAILURE() << "the account was removed";
    } catch (const AccountInUse& e) {
        // The exception carries the number of pairings that still use the account, here p1 and p2.
        EXPECT_EQ(e.pairingCount(), 2);
    }
    EXPECT_EQ(accountIds(db().listAccounts()), std::vector<std::string>{"acc"});
    EXPECT_EQ(accountIds(state().accounts().state()), std::vector<std::string>{"acc"});
    EXPECT_EQ(keychainItem("acc"), item);
}

// A second account stands by to show that the removal goes by id and leaves other rows and items
// alone.
TEST_F(AppStateTest, RemovingAnAccountDeletesTheRowThenTheItem) {
    storeAccount("gone");
    storeAccount("kept");
    waitFor(state().accounts().remove("gone"));
    EXPECT_EQ(accountIds(state().accounts().state()), std::vector<std::string>{"kept"});
    EXPECT_FALSE(keychainItem("gone"));
    EXPECT_TRUE(keychainItem("kept"));
}

// The row goes first and the item second, so a failing keychain leaves the account already
// deleted. The list has to follow the database even though the caller is told of a failure.
TEST_F(AppStateTest, AKeychainFailureAfterTheRowDeleteStillReloadsTheList) {
    storeAccount("acc");
    int reloads = 0;
    QObject::connect(&state().accounts(), &AccountsNotifier::changed, [&] { ++reloads; });
    // Set after the account is stored and just before the removal, so that the removal is the
    // first operation of the account to meet the failure.
    keychain_->setFailure(KeychainError(5, "no keychain service"));

    // The keychain's own error reaches the caller with its text unchanged, not hidden behind the
    // reload.
    EXPECT_EQ(failureText(state().accounts().remove("acc")),
              KeychainError(5, "no keychain service").what());
    EXPECT_TRUE(db().listAccounts().empty());
    EXPECT_TRUE(state().accounts().state().empty());
    // One reload announces one change; the failure path must neither skip it nor announce it
    // twice.
    EXPECT_EQ(reloads, 1);
}

// The item is written before the row, so a failed insert would leave credentials without an
// account unless they are taken back.
TEST_F(AppStateTest, AFailedInsertTakesTheNewKeychainItemBackAndLeavesTheListAsItWas) {
    storeAccount("old");
    {
        // A second connection to the same database file, closed at the end of the block. The
        // trigger it creates is stored in the file, so it also stops inserts made through the
        // application's connection.
        sqlite::Database raw((dir_.path() / "wendlemark.db").string());
        // RAISE with ABORT undoes the insert and hands its message to the caller, which makes the
        // failure certain and its text easy to recognise.
        raw.exec(
            "CREATE TRIGGER refuse_accounts BEFORE INSERT ON accounts "
            "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    }
    const Account fresh{"new", "New", ProviderKind::sftp, {{"host", "127.0.0.1"}}};
    // The message is looked for as a part of the text, since the database error may put more
    // around it.
    EXPECT_THAT(failureText(state().accounts().add(fresh, {{"password", "pw"}})),
                HasSubstr("the disk is full"));
    EXPECT_FALSE(keychainItem("new"));
    EXPECT_EQ(accountIds(state().accounts().state()), std::vector<std::string>{"old"});

    // An id that is already stored never reaches the keychain, whose item
    // for it would otherwise be overwritten and then taken back.
    const std::optional<std::string> item = keychainItem("old");
    // The trigger is still in place, yet the expected text is that of an account already stored:
    // the id is checked before an insert is tried.
    EXPECT_EQ(failureText(state().accounts().add(Account{"old", "Again", ProviderKind::webdav, {}},
                                                 {{"password", "other"}})),
              stateErrorText(state_messages::kAccountAlreadyStored));
    EXPECT_EQ(keychainItem("old"), item);
}

TEST_F(AppStateTest, AnAddWritesTheItemThenTheRow) {
    const Account fresh{"new", "New", ProviderKind::webdav, {{"baseUrl", "https://dav.test/"}}};
    // The empty token is left out of the new item instead of being stored as an empty string.
    waitFor(state().accounts().add(fresh, {{"password", "pw"}, {"token", ""}}));
    EXPECT_EQ(keychainItem("new"), R"({"password":"pw"})");
    EXPECT_EQ(accountIds(state().accounts().state()), std::vector<std::string>{"new"});

    const Account bare{"bare", "Bare", ProviderKind::webdav, {}};
    // An account without secrets still gets an item, an empty object. That keeps it apart from an
    // account with no item at all, which counts as missing its credentials.
    waitFor(state().accounts().add(bare, {}));
    EXPECT_EQ(keychainItem("bare"), "{}");
}

// Updates and removals wait on the keychain, so two of them could interleave. Without turns an
// update could read the item, let the removal delete it, and then write it back for an account
// that is gone.
TEST_F(AppStateTest, AccountOperationsTakeTurnsSoAnUpdateCannotBringBackARemovedItem) {
    Account account = storeAccount("acc");
    account.label = "Edited";
    // Asked for together: the update's read of the item is still pending
    // when the removal is asked for.
    QFuture<void> update = state().accounts().update(account, {{"password", "new"}});
    QFuture<void> removal = state().accounts().remove("acc");
    waitFor(update);
    waitFor(removal);
    // The update ran first and wrote its password, then the removal deleted row and item. Had the
    // update finished last, an item would be left here.
    EXPECT_FALSE(keychainItem("acc"));
    EXPECT_TRUE(db().listAccounts().empty());

    // An update whose turn comes after the removal finds no account and
    // writes nothing.
    storeAccount("acc2");
    QFuture<void> removal2 = state().accounts().remove("acc2");
    // Asked for in the opposite order: by the time this update has its turn the account is gone,
    // so it fails with the missing element error and must not create an item.
    QFuture<void> late = state().accounts().update(
        Account{"acc2", "Late", ProviderKind::webdav, {}}, {{"password", "again"}});
    waitFor(removal2);
    EXPECT_EQ(failureText(late), stateErrorText(state_messages::kNoElement));
    EXPECT_FALSE(keychainItem("acc2"));
}

// Follows the credentials state through its three values: unknown until the keychain has been
// read, then stored or missing.
TEST_F(AppStateTest, WhetherTheKeychainHoldsAnAccountsCredentialsIsReadOnceWatched) {
    storeAccount("with");
    // As a setup import on a new device leaves one: the row, no item.
    db().insertAccount(Account{"without", "Imported", ProviderKind::webdav, {}});
    AccountsNotifier& accounts = state().accounts();
    // Runs the event loop a few rounds so that pending keychain reads could finish. It serves the
    // checks that a state stays unknown, where there is no condition to wait for.
    const auto settle = [] {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    };
    int announced = 0;
    QObject::connect(&accounts, &AccountsNotifier::credentialsChanged, [&] { ++announced; });
    // Asking for the state does not start a read, neither at once nor after the events have run;
    // only watchCredentials() does.
    EXPECT_EQ(accounts.credentials("with"), CredentialsState::unknown) << "nothing read before";
    settle();
    EXPECT_EQ(accounts.credentials("with"), CredentialsState::unknown);

    accounts.watchCredentials();
    // Waits for both accounts, since each read may finish on its own.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return accounts.credentials("without") != CredentialsState::unknown &&
               accounts.credentials("with") != CredentialsState::unknown;
    }));
    EXPECT_EQ(accounts.credentials("with"), CredentialsState::stored);
    EXPECT_EQ(accounts.credentials("without"), CredentialsState::missing);
    // At least one, because the two answers may be announced together or one by one.
    EXPECT_GE(announced, 1);

    // Entered in the editor: stored from then on; an edit without them
    // changes nothing.
    Account imported = *accounts.find("without");
    // The empty password adds nothing and there is no stored item to keep, so the account is still
    // missing its credentials after a successful update.
    waitFor(accounts.update(imported, {{"password", ""}}));
    EXPECT_EQ(accounts.credentials("without"), CredentialsState::missing);
    // Read right after the update, with no wait for a further keychain read: the update itself
    // moves the state to stored.
    waitFor(accounts.update(imported, {{"password", "pw"}}));
    EXPECT_EQ(accounts.credentials("without"), CredentialsState::stored);

    // Accounts a reload brings are read too; an unreadable keychain tells
    // nothing, so the account is neither connected nor missing them.
    db().insertAccount(Account{"later", "Later", ProviderKind::webdav, {}});
    keychain_->setFailure(KeychainError(5, "No keychain service"));
    accounts.reload();
    // Unknown is also the state before any read, so the events must run first for the check to
    // mean that a failed read left it there.
    settle();
    EXPECT_EQ(accounts.credentials("later"), CredentialsState::unknown);
    // With the failure lifted, a newly loaded account is read as usual: one failed read does not
    // end the watching.
    keychain_->setFailure(std::nullopt);
    db().insertAccount(Account{"fourth", "Fourth", ProviderKind::webdav, {}});
    accounts.reload();
    ASSERT_TRUE(testkit::waitUntil(
        [&] { return accounts.credentials("fourth") == CredentialsState::missing; }));
}

// A specification is put together from a pairing, its account row and that account's keychain
// item. The set-up leaves out one of them at a time.
TEST_F(AppStateTest, AProviderSpecificationIsNoneWhenAnyPieceIsMissing) {
    storeAccount("acc", {{"password", "pw"}});
    storePairing("p", "acc");
    // The pairing names an account that has no row, so the lookup stops at its second step.
    storePairing("orphan", "no-such-account");
    db().insertAccount(Account{"bare", "Bare", ProviderKind::s3, {}});
    storePairing("no-item", "bare");
    db().insertAccount(Account{"empty", "Empty", ProviderKind::s3, {{"bucket", "b"}}});
    // An item that is there but holds nothing. It counts as present, unlike the account before it,
    // which has no item.
    keychain_->setItem(SecretsStore::itemKey("empty"), "{}");
    storePairing("empty-item", "empty");

    // The pairing, the account and the keychain item are missing in turn. Each case ends in an
    // empty result and not in a failed future.
    for (const char* id : {"not-stored", "orphan", "no-item"})
        EXPECT_FALSE(waitFor(state().remoteSpecForPairing(id))) << id;

    // The kind and settings come from the account, the secrets from the keychain item and the
    // prefix from the pairing.
    const std::optional<ProviderSpec> spec = waitFor(state().remoteSpecForPairing("p"));
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->kind, ProviderKind::webdav);
    EXPECT_EQ(spec->settings.value("username"), "u");
    EXPECT_TRUE(spec->secrets == FieldValues({{"password", "pw"}}));
    EXPECT_EQ(spec->remotePrefix, "remote/p");

    const std::optional<ProviderSpec> empty = waitFor(state().remoteSpecForPairing("empty-item"));
    // Empty secrets still make a specification; whether the provider can work without them is not
    // decided here.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->secrets.empty());
    EXPECT_EQ(empty->settings.value("bucket"), "b");

    // Read afresh every time: a changed item shows at the next call.
    keychain_->setItem(SecretsStore::itemKey("acc"), R"({"password":"changed"})");
    EXPECT_EQ(waitFor(state().remoteSpecForPairing("p"))->secrets.value("password"), "changed");
}

// refresh() returns the revision from before the rise, so two calls return 0 and 1 and leave the
// state at 2.
TEST_F(AppStateTest, TheActivityRevisionStartsAtZeroAndRisesByOnePerRefresh) {
    ActivityRevisionNotifier& revision = state().activityRevision();
    EXPECT_EQ(revision.state(), 0);
    EXPECT_EQ(revision.refresh(), 0);
    EXPECT_EQ(revision.refresh(), 1);
    EXPECT_EQ(revision.state(), 2);
}

TEST_F(AppStateTest, TheBuildLabelAndTheVersionComeFromThePackageInformation) {
    // Both texts come through futures, so they have to be waited for. The label holds the version
    // among other details, appVersion() the version alone.
    EXPECT_EQ(waitFor(state().buildLabel()), "Wendlemark 2.0.1 (15) \u00b7 release");
    EXPECT_EQ(waitFor(state().appVersion()), "2.0.1");
}

// The notifier's state is compared with the database after a write, so it cannot pass by merely
// keeping the list it was handed.
TEST_F(AppStateTest, FilterRulesAreReadBackAfterEveryWrite) {
    storePairing("p");
    FilterRulesNotifier& rules = state().filterRules().rules("p");
    // A new pairing starts with four recommended rules, numbered from 0 to 3 in their ids; the
    // lists below build on that.
    ASSERT_EQ(rules.state().size(), 4u);
    int changes = 0;
    QObject::connect(&rules, &FilterRulesNotifier::changed, [&] { ++changes; });

    // The list must name every rule of the pairing, and each takes its place in the list as its
    // position: recommended:3 comes first and moves to 0. The ids themselves stay as they are.
    rules.reorder({"p:recommended:3", "p:recommended:2", "p:recommended:1", "p:recommended:0"});
    EXPECT_EQ(ruleIds(rules.state()),
              (std::vector<std::string>{"p:recommended:3@0", "p:recommended:2@1",
                                        "p:recommended:1@2", "p:recommended:0@3"}));

    // Keeps the first two of the reversed rules and adds one of its own. The rules left out,
    // recommended:1 and recommended:0, are deleted by the replacement.
    std::vector<FilterRuleRecord> next(rules.state().begin(), rules.state().begin() + 2);
    // Positions have to match the places in the list, counted from 0, or the replacement is
    // refused.
    next[0].position = 0;
    next[1].position = 1;
    next.push_back(FilterRuleRecord{
        "mine", "p", 2, FilterRule(FilterAction::exclude, "*.log", FilterTarget::files)});
    rules.replace(next);
    EXPECT_EQ(ruleIds(rules.state()), ruleIds(db().listFilterRules("p")));
    EXPECT_EQ(ruleIds(rules.state()),
              (std::vector<std::string>{"p:recommended:3@0", "p:recommended:2@1", "mine@2"}));
    // One change for the reorder and one for the replacement.
    EXPECT_EQ(changes, 2);

    // Invalidated, the family reads the rules afresh on the next use.
    db().reorderFilterRules("p", {"mine", "p:recommended:3", "p:recommended:2"});
    const int revision = state().filterRules().revision();
    state().filterRules().invalidateAll();
    EXPECT_EQ(state().filterRules().revision(), revision + 1);
    // The rules are asked of the family again, not through the reference taken at the start,
    // because the fresh read comes with the next use of the family.
    EXPECT_EQ(ruleIds(state().filterRules().rules("p").state()).front(), "mine@0");
}

// Runs a table of refused changes and checks once at the end that none left a trace in the
// notifiers, the database or the signals.
TEST_F(AppStateTest, RefusedChangesLeaveTheStateAndTheDatabaseAsTheyWere) {
    storePairing("p");
    PairingsNotifier& pairings = state().pairings();
    FilterRulesNotifier& rules = state().filterRules().rules("p");
    int changes = 0;
    QObject::connect(&pairings, &PairingsNotifier::changed, [&] { ++changes; });
    QObject::connect(&rules, &FilterRulesNotifier::changed, [&] { ++changes; });
    const std::vector<std::string> storedRules = ruleIds(db().listFilterRules("p"));

    // A copy of a valid pairing under a free id, so that the interval of zero is the one thing to
    // refuse; the schedule kind is set so that the interval counts.
    Pairing zeroInterval = *pairings.find("p");
    zeroInterval.id = "q";
    zeroInterval.scheduleKind = ScheduleKind::interval;
    zeroInterval.intervalMinutes = 0;
    std::vector<FilterRuleRecord> misplaced = rules.state();
    // The first of four rules is put at 7, which leaves position 0 empty.
    misplaced[0].position = 7;
    const std::string noElement = stateErrorText(state_messages::kNoElement);

    // The changes are stored as functions so that each runs inside thrownText, which turns its
    // exception into a text to compare.
    const struct {
        const char* name;
        std::function<void()> change;
        std::string expected;
    } cases[] = {
        {"an interval of zero", [&] { pairings.add(zeroInterval); },
         std::string(app_database_messages::kIntervalNotPositive)},
        {"a concurrency of 3", [&] { pairings.setConcurrency("p", 3); },
         std::string(app_database_messages::kConcurrencyInvalid)},
        {"the concurrency of an unknown id", [&] { pairings.setConcurrency("nope", 2); },
         noElement},
        {"pausing an unknown id", [&] { pairings.pause("nope"); }, noElement},
        {"resuming an unknown id", [&] { pairings.resume("nope"); }, noElement},
        {"rules at wrong positions", [&] { rules.replace(misplaced); },
         std::string(app_database_messages::kRulesInvalid)},
        {"an order that misses a rule", [&] { rules.reorder({"p:recommended:0"}); },
         std::string(app_database_messages::kRuleOrderInvalid)},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(thrownText(c.change), HasSubstr(c.expected)) << c.name;
    }
    // The loop accepts the expected message anywhere in the text; here the whole text has to be
    // the state error.
    EXPECT_EQ(thrownText([&] { pairings.pause("nope"); }), noElement);
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(pairings.state().size(), 1u);
    // Still 4, so neither the refused 3 nor the 2 meant for an unknown id reached this pairing.
    EXPECT_EQ(pairings.state()[0].concurrency, 4);
    EXPECT_EQ(db().listPairings().size(), 1u);
    EXPECT_EQ(db().listPairings()[0].concurrency, 4);
    EXPECT_EQ(ruleIds(rules.state()), storedRules);
    EXPECT_EQ(ruleIds(db().listFilterRules("p")), storedRules);
}

// Each operation is to change its own field alone: the concurrency of 8 leaves the pause standing,
// and resuming leaves the concurrency at 8.
TEST_F(AppStateTest, PausingResumingAndConcurrencyAreStoredThenReloaded) {
    storePairing("p");
    PairingsNotifier& pairings = state().pairings();
    pairings.pause("p");
    EXPECT_TRUE(db().listPairings()[0].paused);
    EXPECT_TRUE(pairings.find("p")->paused);
    pairings.setConcurrency("p", 8);
    EXPECT_EQ(db().listPairings()[0].concurrency, 8);
    EXPECT_TRUE(db().listPairings()[0].paused);
    pairings.resume("p");
    EXPECT_FALSE(pairings.find("p")->paused);
    EXPECT_EQ(pairings.find("p")->concurrency, 8);
}

TEST_F(AppStateTest, RemovingAPairingClearsItsIndexRowsThenItsRecords) {
    storePairing("p");
    storePairing("q");
    {
        // The store lives in its own block, so it is closed before the removal works on the same
        // file.
        SqliteIndexStore index(indexPath_);
        index.upsert("p", IndexEntry{"a.txt", 1, 1, std::nullopt, std::nullopt, 1});
        // The same kind of row for another pairing, to show that the removal clears by pairing and
        // does not empty the index.
        index.upsert("q", IndexEntry{"b.txt", 1, 1, std::nullopt, std::nullopt, 1});
    }
    db().insertConflict("p", ConflictRecord{"a.txt", "a (conflict).txt", "Desk"}, 1);
    // The conflict was inserted straight into the database, so the notifier must read again before
    // it can count it.
    state().conflicts().reload();
    ASSERT_EQ(state().conflicts().countFor("p"), 1);

    // One call has to clear the index rows and the stored records and bring the conflicts notifier
    // up to date: the count below is read without another reload.
    waitFor(state().pairings().remove("p"));
    // Opened afresh after the removal, so the rows are read from the file and not from a store
    // that was open all along.
    SqliteIndexStore index(indexPath_);
    EXPECT_TRUE(index.loadAll("p").empty());
    EXPECT_EQ(index.loadAll("q").size(), 1u);
    EXPECT_EQ(state().pairings().state().size(), 1u);
    EXPECT_EQ(state().conflicts().countFor("p"), 0);
    EXPECT_TRUE(db().listOpenConflicts("p").empty());
}

// The index is cleared before the records, so when it cannot be opened the removal stops with the
// pairing and its four rules intact and can be asked for again.
TEST_F(AppStateTest, AFailingIndexStoreLeavesThePairingStored) {
    storePairing("p");
    // A folder that is a file: the index cannot be opened, for root too.
    std::ofstream(dir_.path() / "not-a-folder") << "x";
    // Replaces the state by one over the same database, with an index path that runs through the
    // plain file just written.
    state_ = makeState((dir_.path() / "not-a-folder" / "sync_index.db").string());

    EXPECT_THAT(failureText(state().pairings().remove("p")), HasSubstr("SqliteError"));
    EXPECT_EQ(db().listPairings().size(), 1u);
    EXPECT_EQ(state().pairings().state().size(), 1u);
    EXPECT_EQ(db().listFilterRules("p").size(), 4u);
}

}  // namespace
}  // namespace wendlemark

namespace wendlemark {
namespace {

// The file as a kill -9 in the middle of a run leaves it: the run's start on
// record, its end never written. The next start shows it as a failed run
// that was interrupted, in the pairing's status, its history and the
// activity of all pairings.
TEST_F(AppStateTest, ARunThatAKillCutShortIsAFailedRunAtTheNextStart) {
    storeAccount("acc");
    storePairing("p");
    SyncReport earlier;
    earlier.pairingId = "p";
    // Ten minutes before the start, so this finished report is older than the interrupted run,
    // which began five minutes before.
    earlier.startedAtMs = kStartMs - 600'000;
    db().insertReport("p", earlier);
    {
        sqlite::Database raw((dir_.path() / "wendlemark.db").string());
        // Written by hand over a second connection, because an ordinary run would also record its
        // end.
        raw.prepare("INSERT INTO runs_in_progress (pairing_id, started_at_ms) VALUES (?, ?)")
            .bind(1, "p")
            .bind(2, kStartMs - 300'000)
            .run();
    }

    const PairingStatus& status = state().controllers().controller("p").status();
    // The interrupted run must not show as still running: the status is idle, with the failed run
    // as its last report.
    const auto* idle = std::get_if<StatusIdle>(&status);
    ASSERT_NE(idle, nullptr);
    ASSERT_TRUE(idle->lastReport);
    EXPECT_EQ(idle->lastReport->status, SyncStatus::failed);
    // The report made up for the run keeps the start that was on record, which is what places it
    // after the earlier one.
    EXPECT_EQ(idle->lastReport->startedAtMs, kStartMs - 300'000);
    ASSERT_EQ(idle->lastReport->failures.size(), 1u);
    // The stored failure text does not depend on a language; the same text is turned into English
    // and German when it is shown.
    const std::string& text = idle->lastReport->failures[0].message;
    EXPECT_EQ(humanizeSyncError(text, lookupAppLocalizations("en")), "Run interrupted");
    EXPECT_EQ(localizedSyncError(lookupAppLocalizations("de"), QString::fromStdString(text)),
              "Lauf unterbrochen");

    const std::vector<PairingReport>& recent = state().recentActivity().value();
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].report.status, SyncStatus::failed);
    // The failed run is stored as a report next to the earlier one, not just shown, so the history
    // counts two.
    EXPECT_EQ(db().listReports("p").size(), 2u);
}

TEST_F(AppStateTest, AnAccountIsRefusedWhileWhatItLastDidWasRefusedForItsLogin) {
    // Start-up: the newest run of the account's pairings was refused.
    storeAccount("acc");
    storeAccount("other");
    storePairing("p");
    storePairing("q", "other");
    SyncReport refused;
    refused.pairingId = "p";
    refused.startedAtMs = kStartMs - 60'000;
    refused.status = SyncStatus::failed;
    refused.failures = {{"", "WebDAV PROPFIND failed with 401 for <root>"}};
    db().insertReport("p", refused);
    // Differs from the first report in its error alone: the connection was refused, not the login.
    // That word must not be enough to mark the account.
    SyncReport cut = refused;
    cut.pairingId = "q";
    cut.failures = {{"", "SocketException: Connection refused (127.0.0.1:1)"}};
    db().insertReport("q", cut);

    AccountsNotifier& accounts = state().accounts();
    ASSERT_TRUE(accounts.refusal("acc"));
    EXPECT_EQ(accounts.refusal("acc")->kind, AccountRefusalKind::credentials);
    EXPECT_EQ(accounts.refusal("acc")->errorText, "WebDAV PROPFIND failed with 401 for <root>");
    EXPECT_FALSE(accounts.refusal("other"));

    // A run of the pairing that reaches the storage clears it; one refused
    // again sets it, and the list hears of both.
    int changes = 0;
    QObject::connect(&accounts, &AccountsNotifier::credentialsChanged, [&] { ++changes; });
    QFuture<bool> run = state().controllers().controller("p").syncNow();
    // The run asks the runner for its events only after some turns of the event loop, so the
    // script can be played once the call has arrived.
    ASSERT_TRUE(waitUntil([&] { return runner_.calls.size() == 1; }));
    SyncReport ok;
    ok.pairingId = "p";
    ok.startedAtMs = kStartMs;
    runner_.play(ScanStarted{}).play(CycleCompleted{ok}).end();
    EXPECT_TRUE(waitFor(run));
    EXPECT_FALSE(accounts.refusal("acc"));
    // The second run ends in an error instead of a report. Its future still gives true, so that
    // value does not tell whether the run succeeded.
    run = state().controllers().controller("p").syncNow();
    ASSERT_TRUE(waitUntil([&] { return runner_.calls.size() == 2; }));
    runner_.play(ScanStarted{}).fail("SshAuthError: The server refused the login");
    EXPECT_TRUE(waitFor(run));
    ASSERT_TRUE(accounts.refusal("acc"));
    // One announcement for the refusal that was cleared and one for the refusal that was set
    // again.
    EXPECT_EQ(changes, 2);
}

TEST_F(AppStateTest, ANewAccountSavedAfterAFailedTestOfItsValuesIsRefused) {
    const Account fresh{"fresh",
                        "Fresh",
                        ProviderKind::webdav,
                        {{"baseUrl", "http://127.0.0.1:1/dav/"}, {"username", "u"}}};
    AccountsNotifier& accounts = state().accounts();
    Account tested = fresh;
    // An account tested in the editor before it is saved has no id, so the outcome can be matched
    // to the later one only by its values.
    tested.id.clear();
    accounts.recordTest(tested, "WebDAV PROPFIND failed with 401 for <root>");
    // The earlier refusal does not stop the account from being saved; it is carried over to the
    // new id.
    waitFor(accounts.add(fresh, {{"password", "wrong"}}));
    ASSERT_TRUE(accounts.refusal("fresh"));

    // Tested again as a stored account, it takes the outcome at once.
    accounts.recordTest(fresh, std::nullopt);
    EXPECT_FALSE(accounts.refusal("fresh"));

    // A test of other values says nothing of the account saved next.
    Account another = tested;
    another.settings["username"] = "v";
    accounts.recordTest(another, "SshHostKeyError: The key store could not be read");
    Account second = fresh;
    // Has the values of the first failed test, not those of the latest one, so the check also
    // shows that the earlier outcome is no longer waiting for an account.
    second.id = "second";
    waitFor(accounts.add(second, {{"password", "pw"}}));
    EXPECT_FALSE(accounts.refusal("second"));
}

}  // namespace
}  // namespace wendlemark
