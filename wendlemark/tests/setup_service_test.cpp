// The setup service over real database and index files and real setup files
// in a temporary folder, with dialogs that answer what the test tells them
// and the scripted runner, whose runs stay open until the test ends them.
#include "services/setup/setup_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>

#include "app_state_fixture.h"
#include "index/sqlite_index_store.h"
#include "services/setup/setup_file_api.h"
#include "setup_test_support.h"
#include "util/errors.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testkit::failureText;
using testkit::readFile;
using testkit::thrownText;
using testkit::waitFor;
using testkit::waitUntil;
using testkit::writeFile;
namespace msg = setup_service_messages;
namespace fs = std::filesystem;

// Answers each dialog with the next queued answer (none: cancelled) and
// records what it was shown.
class AnsweringDialogs final : public FileDialogs {
public:
    // One record per dialog call. The kind is "open", "save" or "folder", and suggestedName is
    // filled for a save alone.
    struct Shown {
        std::string kind;
        FileTypeGroup types;
        std::string suggestedName;
    };

    QFuture<std::optional<std::string>> openFile(const FileTypeGroup& types) override {
        shown.push_back({"open", types, ""});
        return answer();
    }
    QFuture<std::optional<std::string>> saveFile(const FileTypeGroup& types,
                                                 const std::string& suggestedName) override {
        shown.push_back({"save", types, suggestedName});
        return answer();
    }
    // The string argument is not recorded, so a test can see that a folder was asked for but not
    // with what text.
    QFuture<std::optional<std::string>> chooseFolder(const std::string&) override {
        shown.push_back({"folder", {}, ""});
        return answer();
    }

    // Taken from the front, one per dialog, so a test queues its answers in the order the dialogs
    // will open. A queued nullopt cancels just as an empty queue does.
    std::deque<std::optional<std::string>> answers;
    // Grows in call order and is not cleared between calls, so an empty list means no dialog has
    // opened since the test began.
    std::vector<Shown> shown;

private:
    QFuture<std::optional<std::string>> answer() {
        std::optional<std::string> next;
        // front() on an empty deque is undefined, so an exhausted queue leaves next as nullopt,
        // which reads as a cancel.
        if (!answers.empty()) {
            next = answers.front();
            answers.pop_front();
        }
        // The future is finished before the caller gets it, so a wait seen in a test never comes
        // from a dialog.
        return QtFuture::makeReadyFuture(next);
    }
};

// Opens a store of its own on the file for each count, so the number comes from what is on disk
// and not from anything the state under test may hold in memory.
std::size_t indexRows(const std::string& indexPath, const std::string& pairingId) {
    SqliteIndexStore index(indexPath);
    return index.loadAll(pairingId).size();
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order. Sorted lists can be compared with == or matched in
    // sequence.
    std::sort(names.begin(), names.end());
    return names;
}

class SetupServiceTest : public testkit::AppStateFixture {
protected:
    // Both pointers name the same object: the fixture hands it on through fileDialogs_, while the
    // tests queue answers and read records through dialogs_. Its initializer has already run when
    // this body starts.
    SetupServiceTest() { fileDialogs_ = dialogs_; }

    // Asks state() each time and keeps no reference, because one test replaces state_ partway
    // through.
    SetupService& service() { return state().setupService(); }

    // Adds a single row for the path a.txt, so after one call per id a test expects a count of 1,
    // and 0 once the rows are removed.
    void putIndexRow(const std::string& pairingId) {
        SqliteIndexStore index(indexPath_);
        index.upsert(pairingId, IndexEntry{"a.txt", 1, 1, std::nullopt, std::nullopt, 1});
    }

    // A device with an account, two running pairings with index rows, a
    // report and an open conflict.
    void storeDevice() {
        storeAccount("acc");
        storePairing("p1", "acc", ScheduleKind::interval, 15);
        storePairing("p2");
        // "n1" has a row although no such pairing is stored here. It stands for a leftover under
        // an id the incoming document brings, which an import must clear as well.
        for (const char* id : {"p1", "p2", "n1"})
            putIndexRow(id);
        SyncReport report;
        report.pairingId = "p1";
        report.startedAtMs = kStartMs;
        db().insertReport("p1", report);
        db().insertConflict("p1", ConflictRecord{"a.txt", "a (conflict).txt", "Desk"}, 1);
    }

    // One account and two pairings: "p2", which the device already has, and
    // "n1", which only the document has; neither paused.
    static SetupDocument incomingDocument() {
        SetupDocument doc = test::sampleDocument();
        // Only the first account stays, so the second pairing is pointed at it below. A pairing
        // that names an account the document lacks is refused.
        doc.accounts.resize(1);
        doc.pairings[0].id = "n1";
        doc.pairings[1].id = "p2";
        doc.pairings[1].accountId = doc.accounts[0].id;
        doc.pairings[1].paused = false;
        // The braced list is built in full before the assignment replaces the map, so the rules
        // under "p-1" are still there to be copied to "n1".
        doc.filtersByPairing = {{"n1", doc.filtersByPairing["p-1"]}, {"p2", {}}};
        // Each rule also carries its pairing's id, which has to follow the new key. "p2" has no
        // rules to change.
        for (FilterRuleRecord& rule : doc.filtersByPairing["n1"])
            rule.pairingId = "n1";
        return doc;
    }

    // A run of p1 in progress, which the scripted runner holds open.
    void startHeldRun() {
        heldRun_ = state().controllers().controller("p1").syncNow();
        // Waits until the runner has been called, since a returned future alone does not show that
        // the run has begun. A failed ASSERT here leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(waitUntil([&] { return !runner_.calls.empty(); }));
    }

    std::string writeSetupFile(const SetupDocument& doc) {
        const fs::path path = dir_.path() / "incoming.json";
        writeFile(path, doc.encodeIndented());
        return path.string();
    }

    std::shared_ptr<AnsweringDialogs> dialogs_ = std::make_shared<AnsweringDialogs>();
    QFuture<bool> heldRun_;
};

TEST_F(SetupServiceTest, TheDialogsOfferOneJsonGroupLabelledInTheLanguageOfTheMoment) {
    // No answer is queued, so both dialogs are cancelled. The test looks only at what they were
    // shown.
    waitFor(state().setupFileApi().save());
    AppSettings settings = db().loadSettings();
    settings.locale = AppLocale::de;
    db().saveSettings(settings);
    // The language was written straight to the database, so the settings must be read again before
    // the second dialog can take its label from them.
    state().settings().reload();
    waitFor(state().setupFileApi().open());

    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(dialogs_->shown[0].kind, "save");
    EXPECT_EQ(dialogs_->shown[0].types.label, "Wendlemark setup");
    EXPECT_THAT(dialogs_->shown[0].types.extensions, ElementsAre("json"));
    EXPECT_EQ(dialogs_->shown[0].suggestedName, "wendlemark-setup.json");
    EXPECT_EQ(dialogs_->shown[1].kind, "open");
    EXPECT_EQ(dialogs_->shown[1].types.label, "Wendlemark-Konfiguration");
    EXPECT_THAT(dialogs_->shown[1].types.extensions, ElementsAre("json"));
}

TEST_F(SetupServiceTest, CancelledDialogsAnswerFalseAndChangeNothing) {
    storeDevice();
    // Taken after the device is stored, so its database files are in both listings and only a file
    // added or removed by the two calls would show.
    const auto before = folderEntries(dir_.path());

    EXPECT_FALSE(waitFor(service().exportSetup()));
    EXPECT_FALSE(waitFor(service().importSetup()));

    EXPECT_EQ(folderEntries(dir_.path()), before);
    EXPECT_EQ(db().listPairings().size(), 2u);
    EXPECT_EQ(indexRows(indexPath_, "p1"), 1u);
    EXPECT_FALSE(state().gate().isSuspended());
    EXPECT_FALSE(service().isApplying());
}

TEST_F(SetupServiceTest, WithoutDialogsFromTheHostTheDialogsAreUnsupported) {
    fileDialogs_.reset();
    EXPECT_THAT(failureText(service().importSetup()), HasSubstr("Unsupported operation"));
    // The failure path has to clear the flag too, or later imports would be refused as already in
    // progress.
    EXPECT_FALSE(service().isApplying());
}

TEST(SetupFileReadTest, ReadsUpTo2MiBOfStrictUtf8Text) {
    testkit::TempDir dir;
    // One ASCII byte per character, so the length is exactly the limit in bytes. The text is not
    // JSON, yet it must be read whole: reading checks size and encoding, not content.
    const std::string limit(SetupService::kMaxFileBytes, 'x');
    struct Case {
        const char* name;
        std::string content;
        std::string failure;  // empty: read whole
    };
    // The bytes ff and fe occur nowhere in UTF-8. The bytes ed a0 80 have the shape of a
    // three-byte sequence but would give U+D800, a surrogate, which strict UTF-8 forbids. An empty
    // file is no error at this stage.
    const std::vector<Case> cases = {
        {"exactly 2 MiB", limit, ""},
        {"one byte more", limit + "x", "FormatException: Setup file exceeds 2 MiB"},
        {"empty", "", ""},
        {"not UTF-8", "{\"a\": \"\xff\xfe\"}", "FileSystemError: " + std::string(msg::kNotUtf8)},
        {"an encoded surrogate", "\xed\xa0\x80", "FileSystemError: " + std::string(msg::kNotUtf8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "setup.json";
        writeFile(path, c.content);
        if (c.failure.empty()) {
            EXPECT_EQ(SetupService::readSetupFile(path.string()), c.content);
        } else {
            EXPECT_THAT(thrownText([&] { SetupService::readSetupFile(path.string()); }),
                        HasSubstr(c.failure));
        }
    }
    EXPECT_THROW(SetupService::readSetupFile((dir / "missing.json").string()), PathNotFoundError);
}

TEST(SetupFilePermissionTest, AnUnreadableFileIsAPermissionError) {
    // Permission bits do not stop root, so the checks only mean something when the body runs
    // without privileges.
    if (!testkit::runBodyUnprivileged())
        return;
    testkit::TempDir dir;
    const fs::path path = dir / "setup.json";
    writeFile(path, "{}");
    // Mode 0 takes the read right from the owner as well.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    try {
        SetupService::readSetupFile(path.string());
        ADD_FAILURE() << "an unreadable file was read";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.osErrno(), EACCES) << e.what();
    }
}

TEST_F(SetupServiceTest, TheExportOfADeviceWithoutPairingsIsTheDocumentInTwoSpaceLayout) {
    AppSettings settings = db().loadSettings();
    settings.themeMode = AppThemeMode::dark;
    db().saveSettings(settings);
    // A folder of its own, so the listing at the end holds only what the export left and not the
    // fixture's databases.
    const fs::path path = dir_.path() / "out" / "wendlemark-setup.json";
    fs::create_directories(path.parent_path());
    writeFile(path, "an older, longer file that the export replaces whole");
    dialogs_->answers = {path.string()};

    EXPECT_TRUE(waitFor(service().exportSetup()));

    // Compared byte for byte: empty arrays stay on one line and no newline follows the last brace.
    // The fixed exportedAt needs a test clock; it is 1,700,000,000 seconds after the Unix epoch.
    EXPECT_EQ(readFile(path),
              "{\n"
              "  \"format\": \"wendlemark-setup\",\n"
              "  \"version\": 2,\n"
              "  \"exportedAt\": \"2023-11-14T22:13:20.000Z\",\n"
              "  \"settings\": {\n"
              "    \"notificationsEnabled\": true,\n"
              "    \"themeMode\": \"dark\"\n"
              "  },\n"
              "  \"accounts\": [],\n"
              "  \"pairings\": []\n"
              "}");
    EXPECT_THAT(folderEntries(path.parent_path()), ElementsAre("wendlemark-setup.json"));
}

TEST_F(SetupServiceTest, AnExportedSetupImportsIntoAnotherDevice) {
    storeDevice();
    const fs::path path = dir_.path() / "setup.json";
    dialogs_->answers = {path.string()};
    ASSERT_TRUE(waitFor(service().exportSetup()));

    testkit::TempDir other;
    AppDatabase otherDb(sqlite::Database((other.path() / "wendlemark.db").string()));
    // Goes through parse and the database alone, without the service, so this checks that the
    // exported text is itself a complete, valid setup.
    otherDb.replaceSetup(SetupDocument::parse(readFile(path)));
    EXPECT_EQ(otherDb.listPairings().size(), 2u);
    EXPECT_EQ(otherDb.listAccounts().size(), 1u);
}

TEST_F(SetupServiceTest, AnImportWaitsForTheRunningSyncThenReplacesEverythingWhileRunsAreHeld) {
    storeDevice();
    // Called for its effect: the coordinator exists before the import starts, so the schedule
    // checked at the end belongs to one that lived through it.
    state().coordinator();
    startHeldRun();
    dialogs_->answers = {writeSetupFile(incomingDocument())};
    const int revisionBefore = state().controllers().revision();

    // Not awaited yet, because it cannot finish while the scripted runner holds p1 open.
    QFuture<bool> import = service().importSetup();
    ASSERT_TRUE(waitUntil([&] { return state().gate().isSuspended(); }));
    // The run still goes on: nothing may be removed under it.
    EXPECT_FALSE(waitUntil([&] { return import.isFinished(); }, 100));
    EXPECT_EQ(indexRows(indexPath_, "p1"), 1u);
    EXPECT_EQ(db().listPairings().size(), 2u);
    // Neither a sync nor a preview is admitted meanwhile.
    EXPECT_EQ(waitFor(state().coordinator().syncPairing("p2")), SyncAdmissionResult::unavailable);
    EXPECT_EQ(waitFor(state().controllers().controller("p2").preview()), std::nullopt);
    // Still only the call for p1: the refused sync and preview of p2 never reached the runner.
    EXPECT_EQ(runner_.calls.size(), 1u);

    runner_.end();
    EXPECT_TRUE(waitFor(import));
    EXPECT_TRUE(waitFor(heldRun_));

    EXPECT_FALSE(state().gate().isSuspended());
    EXPECT_FALSE(service().isApplying());
    // "p1" is only in the old setup, "n1" only in the new one and "p2" in both, so rows must go
    // for the ids of either side.
    for (const char* id : {"p1", "p2", "n1"})
        EXPECT_EQ(indexRows(indexPath_, id), 0u) << id;
    ASSERT_EQ(state().pairings().state().size(), 2u);
    // The document has both pairings unpaused, so the pause must come from the import itself.
    for (const Pairing& pairing : state().pairings().state())
        EXPECT_TRUE(pairing.paused) << pairing.id;
    EXPECT_EQ(state().accounts().state().size(), 1u);
    EXPECT_TRUE(db().listRecentReports().empty());
    EXPECT_TRUE(db().openConflictCounts().empty());
    EXPECT_EQ(state().conflicts().countFor("p1"), 0);
    EXPECT_EQ(state().filterRules().rules("n1").state().size(), 2u);
    // The old ids' controllers are discarded and made afresh.
    EXPECT_GT(state().controllers().revision(), revisionBefore);
    EXPECT_FALSE(state().controllers().controller("p1").isRunning());
    // The keychain keeps the old account's credentials.
    EXPECT_TRUE(keychainItem("acc").has_value());
    // Nothing is armed: every pairing is paused.
    for (const auto& [id, runtime] : state().coordinator().scheduleRuntime())
        EXPECT_FALSE(runtime.nextRunAtMs.has_value()) << id;
}

TEST_F(SetupServiceTest, SettingsAreKeptOnADeviceWithAccountsAndTakenOnAnEmptyOne) {
    const SetupDocument doc = test::sampleDocument();  // notifications off, dark theme
    waitFor(service().applySetup(doc));
    EXPECT_FALSE(state().settings().state().notificationsEnabled);
    EXPECT_EQ(state().settings().state().themeMode, AppThemeMode::dark);
    EXPECT_TRUE(state().settings().state().onboardingCompleted);

    SetupDocument other = doc;
    // Both values are the opposite of those already taken, so keeping them cannot be mistaken for
    // taking them. The first import stored accounts, which is why this one finds a device that is
    // no longer empty.
    other.settings = AppSettings{.notificationsEnabled = true, .themeMode = AppThemeMode::light};
    waitFor(service().applySetup(other));
    EXPECT_FALSE(state().settings().state().notificationsEnabled);
    EXPECT_EQ(state().settings().state().themeMode, AppThemeMode::dark);
}

TEST_F(SetupServiceTest, AnInvalidDocumentChangesNothing) {
    storeDevice();
    state().coordinator();
    const std::size_t armed = state().coordinator().scheduleRuntime().size();
    SetupDocument doc = incomingDocument();
    doc.pairings[0].accountId = "missing";

    EXPECT_THAT(failureText(service().applySetup(doc)),
                HasSubstr(setup_document_messages::kMissingAccount));

    // The rows are still there, so the document is checked before the index clean-up begins. A
    // replace that fails later finds them already gone.
    for (const char* id : {"p1", "p2", "n1"})
        EXPECT_EQ(indexRows(indexPath_, id), 1u) << id;
    EXPECT_EQ(db().listPairings().size(), 2u);
    EXPECT_EQ(db().openConflictCounts().size(), 1u);
    EXPECT_EQ(state().coordinator().scheduleRuntime().size(), armed);
    EXPECT_FALSE(state().gate().isSuspended());
    EXPECT_FALSE(service().isApplying());
}

TEST_F(SetupServiceTest, ASecondImportIsRefusedBeforeAnyDialogWhileOneRuns) {
    storeDevice();
    startHeldRun();
    // Started without a dialog and then held by the open run, which keeps the import in progress
    // for the refusals below.
    QFuture<void> first = service().applySetup(incomingDocument());
    ASSERT_TRUE(waitUntil([&] { return state().gate().isSuspended(); }));

    const std::string refusal = "Bad state: " + std::string(msg::kImportInProgress);
    EXPECT_EQ(failureText(service().importSetup()), refusal);
    EXPECT_EQ(failureText(service().applySetup(incomingDocument())), refusal);
    // The refusal comes before the user is asked for a file that could not be used.
    EXPECT_TRUE(dialogs_->shown.empty());

    runner_.end();
    waitFor(first);
    EXPECT_FALSE(state().gate().isSuspended());
    // With the first import over, a new one gets as far as its dialog. The cancel gives false,
    // where a lasting refusal would give a failure.
    dialogs_->answers = {std::nullopt};
    EXPECT_FALSE(waitFor(service().importSetup()));
}

TEST_F(SetupServiceTest, AFailingIndexCleanUpReleasesTheGateAndKeepsTheStoredSetup) {
    storeDevice();
    // A folder that is a file: the index cannot be opened, for root too.
    writeFile(dir_.path() / "not-a-folder", "x");
    // Made after storeDevice, which needs the usable index path. The new state keeps the same
    // database and differs in its index.
    state_ = makeState((dir_.path() / "not-a-folder" / "sync_index.db").string());

    EXPECT_THAT(failureText(service().applySetup(incomingDocument())), HasSubstr("SqliteError"));

    EXPECT_FALSE(state().gate().isSuspended());
    EXPECT_FALSE(service().isApplying());
    EXPECT_EQ(db().listPairings().size(), 2u);
    // Old and incoming setup both have two pairings, so the count alone proves nothing. "p1" is
    // only in the old one, which shows that the clean-up comes before the replace and stops it by
    // failing.
    EXPECT_EQ(db().listPairings()[0].id, "p1");
}

TEST_F(SetupServiceTest, AFailingReplaceRollsBackAndReleasesTheGate) {
    storeDevice();
    {
        sqlite::Database raw((dir_.path() / "wendlemark.db").string());
        // The trigger is stored in the database file, so it outlasts this connection and fires
        // when the replace inserts its first account. The abort undoes only that statement; what
        // the replace did before it must be rolled back by its transaction.
        raw.exec(
            "CREATE TRIGGER refuse_accounts BEFORE INSERT ON accounts "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    }

    EXPECT_THAT(failureText(service().applySetup(incomingDocument())),
                HasSubstr("refused by the test"));

    EXPECT_FALSE(state().gate().isSuspended());
    EXPECT_FALSE(service().isApplying());
    ASSERT_EQ(db().listPairings().size(), 2u);
    EXPECT_EQ(db().listAccounts().size(), 1u);
    EXPECT_EQ(db().openConflictCounts().size(), 1u);
    // The rows went before the replace, as they must.
    EXPECT_EQ(indexRows(indexPath_, "p1"), 0u);
}

TEST_F(SetupServiceTest, AWriteThatFailsPartWayLeavesTheEarlierFileByteIdentical) {
    storeDevice();
    const fs::path path = dir_.path() / "out" / "wendlemark-setup.json";
    fs::create_directories(path.parent_path());
    // 17 bytes, well under the limit of 64 set below, which the exported document exceeds.
    const std::string earlier = "{\"earlier\": true}";
    writeFile(path, earlier);
    dialogs_->answers = {path.string()};

    // Past the limit a write fails with EFBIG instead of ending the process.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges.
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QFuture<bool> exported = service().exportSetup();
    // The export must have ended before the limit is lifted. The limit holds for each file the
    // whole process writes, so the checks wait until it is restored.
    std::string failure = failureText(exported);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_THAT(failure, HasSubstr("FileSystemError: Cannot write file"));
    EXPECT_THAT(failure, HasSubstr("errno = " + std::to_string(EFBIG)));
    EXPECT_EQ(readFile(path), earlier);
    // No partly written file may stay beside the earlier one.
    EXPECT_THAT(folderEntries(path.parent_path()), ElementsAre("wendlemark-setup.json"));
}

}  // namespace
}  // namespace wendlemark
