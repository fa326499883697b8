// The detail page's conflict resolution over a real application state: the
// choices it keeps, the rows it marks and the note it leaves, on a real
// database file (and, in the integration suite, a real WebDAV server).
#include "ui/bridge/detail/conflict_resolution_controller.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_state_fixture.h"
#include "l10n/app_localizations_lookup.h"
#include "remote_targets.h"
#include "testkit/remote_files.h"
#include "ui/bridge/detail/conflict_choices.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using testkit::waitFor;

constexpr ConflictResolution kTheirs = ConflictResolution::keepTheirs;
constexpr ConflictResolution kMine = ConflictResolution::keepMine;
constexpr ConflictResolution kBoth = ConflictResolution::keepBoth;

// Builds a result by hand, so the choices can be tested without a database or an account. Every id
// is put down as resolved with kMine, the choice made in the test that uses it.
ConflictResolutionResult outcome(std::vector<std::int64_t> resolved,
                                 std::vector<std::pair<std::string, std::string>> failures) {
    ConflictResolutionResult result;
    for (std::int64_t id : resolved)
        result.resolved[id] = kMine;
    result.failures = std::move(failures);
    return result;
}

// The choices are kept by row id and may hold ids that are no longer open. The count is therefore
// taken against the list of open rows: 1 and 9 are chosen, only 1 is open, so it is 1.
TEST(ConflictChoicesTest, ChoicesCountOnlyForOpenRowsAndKeepAllReplacesThem) {
    const std::vector<ConflictRow> open = {{1, "a", "a (c)"}, {2, "b", "b (c)"}, {3, "c", "c (c)"}};
    ConflictChoices choices;
    choices.choose(1, kTheirs);
    choices.choose(9, kBoth);  // a row resolved elsewhere since
    EXPECT_EQ(choices.chosenCount(open), 1);

    choices.choose(1, kBoth);
    EXPECT_EQ(choices.choiceOf(1), kBoth) << "a new segment replaces the choice";
    choices.clear(1);
    EXPECT_EQ(choices.choiceOf(1), std::nullopt) << "the chosen segment again clears it";
    EXPECT_EQ(choices.chosenCount(open), 0);

    choices.choose(2, kTheirs);
    // Row 2 had kTheirs and gets kMine like the others, so choosing for all rows does not spare
    // earlier choices.
    choices.chooseAll(open, kMine);
    EXPECT_EQ(choices.chosenCount(open), 3);
    for (const ConflictRow& row : open)
        EXPECT_EQ(choices.choiceOf(row.id), kMine) << row.id;

    choices.clearAll();
    EXPECT_EQ(choices.chosenCount(open), 0);
}

// After an application only what still needs doing is left: rows 1 and 3 were resolved and lose
// their choice, while row 2 keeps it for another try.
TEST(ConflictChoicesTest, AnApplicationDropsTheAppliedChoicesAndListsTheFailedOnes) {
    ConflictChoices choices;
    for (std::int64_t id : {1, 2, 3})
        choices.choose(id, kMine);
    choices.applyEnded(outcome({1, 3}, {{"b.txt", "Exception: gone"}}));
    EXPECT_EQ(choices.all(), (std::map<std::int64_t, ConflictResolution>{{2, kMine}}));
    EXPECT_EQ(choices.failureMessage().toStdString(), "b.txt: Exception: gone");

    // The new message takes the place of the earlier one; "Exception: gone" is not carried along.
    choices.applyEnded(outcome({}, {{"b.txt", "first"}, {"a/c.txt", "second"}}));
    EXPECT_EQ(choices.failureMessage().toStdString(), "b.txt: first\na/c.txt: second")
        << "one line each, in the order they failed, texts as given";
    choices.applyStarted();
    EXPECT_TRUE(choices.failureMessage().isEmpty()) << "the next application starts afresh";
}

// The state with one pairing "p" on account "acc" and its open conflicts.
class ConflictResolutionControllerTest : public testkit::AppStateFixture {
protected:
    // The account is stored before the pairing that belongs to it, and the local folder exists
    // before a controller is given its path.
    void SetUp() override {
        storeAccount("acc");
        pairing_ = storePairing("p");
        fs::create_directories(pairing_.localPath);
    }

    // Rows are read back from the database, so they carry the ids it assigned. Tests take rows[0]
    // for the first path given, so the listing has to keep the order of insertion. The copy is
    // named after the path: "a.txt" has "a.txt.conflict".
    std::vector<ConflictRow> addConflicts(const std::vector<std::string>& paths) {
        for (const std::string& path : paths)
            db().insertConflict("p", {path, path + ".conflict", "laptop"}, kStartMs);
        return db().listOpenConflicts("p");
    }

    // Made on first use, so a test or a derived SetUp can still change `pairing_` before its path
    // is handed over. After a reset of `controller_`, another call would make a new controller
    // that no recorder is connected to.
    ConflictResolutionController& controller() {
        if (!controller_)
            controller_ =
                std::make_unique<ConflictResolutionController>(state(), "p", pairing_.localPath);
        return *controller_;
    }

    // resolution and resolved_at_ms of every resolved row, by id.
    std::map<std::int64_t, std::pair<std::string, std::int64_t>> resolvedRows() {
        // Opens a second connection to the database file, so the tests see what was really written
        // and not what the state holds in memory.
        sqlite::Database raw((dir_.path() / "wendlemark.db").string());
        auto st = raw.prepare(
            "SELECT id, resolution, resolved_at_ms FROM conflicts WHERE resolved_at_ms IS NOT "
            "NULL");
        std::map<std::int64_t, std::pair<std::string, std::int64_t>> rows;
        while (st.step())
            rows[st.columnInt64(0)] = {st.columnText(1), st.columnInt64(2)};
        return rows;
    }

    // Gathers the notes of all reports of the pairing, so an extra report or a doubled note shows
    // up in the comparison.
    std::vector<std::string> notes() {
        std::vector<std::string> all;
        for (const SyncReport& report : db().listReports("p"))
            all.insert(all.end(), report.notes.begin(), report.notes.end());
        return all;
    }

    // The snack texts the controller asks for from now on.
    const QStringList& recordSnacks() {
        QObject::connect(&controller(), &ConflictResolutionController::snackRequested,
                         [this](const QString& text) { snacks_.append(text); });
        return snacks_;
    }

    Pairing pairing_;
    std::unique_ptr<ConflictResolutionController> controller_;
    QStringList snacks_;
};

// Follows one resolution from start to end: the busy mark, the row in the database, the note in
// the report and the reloaded counts.
TEST_F(ConflictResolutionControllerTest, KeepBothMarksTheRowAndNotesOneConflict) {
    const auto rows = addConflicts({"a.txt"});
    const QStringList& snacks = recordSnacks();
    // The row must be busy as soon as the call returns, before the future is waited for.
    auto done = controller().resolveOne(rows[0], kBoth);
    EXPECT_TRUE(controller().isResolving(rows[0].id)) << "the card is busy from the start";
    waitFor(done);

    EXPECT_FALSE(controller().isResolving(rows[0].id));
    EXPECT_EQ(snacks.count(), 0);
    const auto resolved = resolvedRows();
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved.at(rows[0].id).first, "keepBoth");
    EXPECT_EQ(notes(), std::vector<std::string>{"resolved 1 conflict"});
    // The note compared above is English text. The German wording for a count of 1 comes from that
    // language's catalogue.
    EXPECT_EQ(lookupAppLocalizations("de").resolvedConflictsNote(1).toStdString(),
              "1 Konflikt gelöst");
    EXPECT_EQ(state().conflicts().countFor("p"), 0) << "the counts were reloaded";
    EXPECT_TRUE(state().pairingDetail("p").value().conflicts.empty());
}

// Both ways in, applying the choices and resolving a single row, must refuse alike when the
// credentials are missing.
TEST_F(ConflictResolutionControllerTest, WithoutAKeychainItemNothingChangesAndTheSnackSaysSo) {
    const auto rows = addConflicts({"a.txt", "b.txt"});
    // Only the keychain item goes. The account's row stays in the database, so this is the case of
    // missing credentials and not of an unknown account.
    waitFor(keychain_->remove(SecretsStore::itemKey("acc")));
    const QStringList& snacks = recordSnacks();
    controller().choiceState().chooseAll(rows, kBoth);

    waitFor(controller().applyChoices(rows));
    waitFor(controller().resolveOne(rows[0], kBoth));

    // One text for each of the two calls; the two rows behind applyChoices do not give one each.
    ASSERT_EQ(snacks.count(), 2);
    for (const QString& text : snacks)
        EXPECT_EQ(text.toStdString(), "Account not found or credentials missing");
    EXPECT_TRUE(resolvedRows().empty());
    EXPECT_TRUE(notes().empty());
    // A refusal has to clear the busy marks as well, or the page would stay blocked.
    EXPECT_FALSE(controller().applying());
    EXPECT_FALSE(controller().isResolving(rows[0].id));
    EXPECT_EQ(controller().choiceState().chosenCount(rows), 2) << "the choices stay";
}

// If the rows cannot be marked as resolved, no report may claim that they were. The choices stay,
// so the user can apply them again.
TEST_F(ConflictResolutionControllerTest, MarksThatCannotBeWrittenLeaveNoNoteEither) {
    const auto rows = addConflicts({"a.txt", "b.txt"});
    {
        // The trigger makes every UPDATE on the table fail, which is how a row gets its mark. The
        // inner block closes this connection before the controller writes to the same file.
        sqlite::Database raw((dir_.path() / "wendlemark.db").string());
        raw.exec(
            "CREATE TRIGGER refuse_marks BEFORE UPDATE ON conflicts "
            "BEGIN SELECT RAISE(ABORT, 'marks refused'); END;");
    }
    const QStringList& snacks = recordSnacks();
    controller().choiceState().chooseAll(rows, kBoth);
    waitFor(controller().applyChoices(rows));

    ASSERT_EQ(snacks.count(), 1);
    // The database's own message has to reach the user. It is looked for inside the text, so other
    // words may stand around it.
    EXPECT_NE(snacks.at(0).toStdString().find("marks refused"), std::string::npos)
        << snacks.at(0).toStdString();
    EXPECT_TRUE(resolvedRows().empty());
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(controller().choiceState().chosenCount(rows), 2);
    EXPECT_FALSE(controller().applying());
}

// The work begun by resolveOne must not depend on the controller being alive, as the page that
// owns one can close at any time.
TEST_F(ConflictResolutionControllerTest, APageClosedMidwayStillGetsItsRowsMarked) {
    const auto rows = addConflicts({"a.txt"});
    auto done = controller().resolveOne(rows[0], kBoth);
    // Destroys the controller while its future is still pending. The row and the note are then
    // checked straight from the database.
    controller_.reset();
    waitFor(done);
    EXPECT_EQ(resolvedRows().size(), 1u);
    EXPECT_EQ(notes(), std::vector<std::string>{"resolved 1 conflict"});
}

// QML numbers are doubles and resolutions arrive as names, so this goes through the conversions
// the tests on `choiceState()` bypass.
TEST_F(ConflictResolutionControllerTest, QmlShapesReachTheSameChoices) {
    const auto rows = addConflicts({"a.txt", "b.txt", "c.txt"});
    const QList<ConflictRowValue> open = ConflictRowValue::listOf(rows);
    auto& c = controller();
    c.chooseAll(open, "keepTheirs");
    c.choose(static_cast<double>(rows[1].id), "keepBoth");
    c.clearChoice(static_cast<double>(rows[2].id));
    // An unknown name is ignored and does not clear anything: the row still has "keepTheirs" from
    // chooseAll.
    c.choose(static_cast<double>(rows[0].id), "nonsense");
    EXPECT_EQ(c.choiceOf(static_cast<double>(rows[0].id)), "keepTheirs");
    EXPECT_EQ(c.choiceOf(static_cast<double>(rows[1].id)), "keepBoth");
    // An empty string is how QML is told that a row has no choice.
    EXPECT_EQ(c.choiceOf(static_cast<double>(rows[2].id)), "");
    // Three rows were chosen, one was changed and one cleared, which leaves 2.
    EXPECT_EQ(c.chosenCount(open), 2);
    // Applying takes at least one choice among the open rows and a pairing that is not syncing;
    // each condition is taken away in turn below.
    EXPECT_TRUE(c.canApply(open, false));
    EXPECT_FALSE(c.canApply(open, true)) << "not while the pairing syncs";
    c.clearChoices();
    EXPECT_FALSE(c.canApply(open, false));
}

// The same over a real WebDAV server: files on both sides, the rows as a
// two-way run leaves them (the server's version at the file's path, this
// device's beside it as the copy, both copies uploaded).
class ConflictResolutionControllerIntegrationTest : public ConflictResolutionControllerTest,
                                                    protected testkit::RemoteTargetFixture {
protected:
    // Replaces the base class's SetUp and does not call it, because the account needs the real
    // server's settings and secrets.
    void SetUp() override {
        open(ProviderKind::webdav);
        // A skip or a fatal failure inside open() only returns from open() itself, so SetUp has to
        // check and stop on its own.
        if (IsSkipped() || HasFatalFailure())
            return;
        const ProviderSpec remote = spec();
        Account account{"acc", "Team drive", ProviderKind::webdav, {}};
        for (const auto& [field, value] : remote.settings)
            account.settings[field] = value;
        // Settings go to the account's row and secrets to the keychain, the two places from which
        // the controller later has to find its way to the server.
        db().insertAccount(account);
        keychain_->setItem(SecretsStore::itemKey("acc"), SecretsStore::encodeItem(remote.secrets));
        pairing_ = storePairing("p");
        // Keeps the test's files under the prefix the target hands out. The stored pairing is
        // updated along with the member, so the state and the test agree on where the files are.
        pairing_.remotePrefix = prefix();
        pairing_.direction = "twoWay";
        db().updatePairing(pairing_);
        fs::create_directories(pairing_.localPath);
        // The test's own access to the server, used to put files there and to look at them
        // afterwards.
        provider_ = build();
    }
    // Goes from user to used: the controller was built on the state, and the target is closed
    // last. GoogleTest also calls this after a skipped SetUp, when there is no provider yet, hence
    // the check.
    void TearDown() override {
        controller_.reset();
        state_.reset();
        if (provider_)
            ProviderFactory::disposeProvider(std::move(provider_));
        close();
    }

    // theirs at the path, mine at the copy, on both sides.
    std::vector<ConflictRow> conflictsOn(const std::vector<std::string>& paths) {
        // Writes four files for each path. For "notes.txt" both the folder and the server get
        // "theirs notes.txt" under that name and "mine notes.txt" as "notes.txt.conflict", so a
        // content tells which version ended up where.
        for (const std::string& path : paths) {
            for (const auto& [rel, content] : {std::pair{path, "theirs " + path},
                                               std::pair{path + ".conflict", "mine " + path}}) {
                testkit::writeFile(fs::path(pairing_.localPath) / rel, content);
                testkit::uploadBytes(*provider_, scratch().path(), rel, content);
            }
        }
        return addConflicts(paths);
    }
    // Reads the server anew on each call, so a test that checks several files keeps one result and
    // looks at that.
    std::map<std::string, std::string> remote() { return testkit::remoteContents(*provider_); }
    bool localExists(const std::string& rel) const {
        return fs::exists(fs::path(pairing_.localPath) / rel);
    }
    std::string local(const std::string& rel) const {
        return testkit::readFile(fs::path(pairing_.localPath) / rel);
    }

    std::unique_ptr<RemoteProvider> provider_;
};

// Keeping mine moves the copy's content to the path and removes the copy, and it has to do so in
// the folder and on the server alike.
TEST_F(ConflictResolutionControllerIntegrationTest, KeepMinePutsTheCopysBytesAtThePathOnBothSides) {
    const auto rows = conflictsOn({"notes.txt"});
    const QStringList& snacks = recordSnacks();
    waitFor(controller().resolveOne(rows[0], kMine));

    EXPECT_EQ(snacks.count(), 0) << (snacks.isEmpty() ? "" : snacks.at(0).toStdString());
    EXPECT_EQ(local("notes.txt"), "mine notes.txt");
    EXPECT_FALSE(localExists("notes.txt.conflict"));
    const auto files = remote();
    EXPECT_EQ(files.count("notes.txt.conflict"), 0u);
    ASSERT_EQ(files.count("notes.txt"), 1u);
    EXPECT_EQ(files.at("notes.txt"), "mine notes.txt");
    EXPECT_EQ(resolvedRows().at(rows[0].id).first, "keepMine");
    EXPECT_EQ(notes(), std::vector<std::string>{"resolved 1 conflict"});
}

// A failure in the middle must not stop the rows after it: a and c are resolved, b stays open with
// its choice and its error line.
TEST_F(ConflictResolutionControllerIntegrationTest, OneFailingRowOfThreeKeepsItsChoiceAndItsLine) {
    const auto rows = conflictsOn({"a.txt", "b.txt", "c.txt"});
    // Keeping mine needs the copy's content, so taking b's local copy away makes just this row
    // fail. The server still has its own.
    fs::remove(fs::path(pairing_.localPath) / "b.txt.conflict");
    controller().choiceState().chooseAll(rows, kMine);
    waitFor(controller().applyChoices(rows));

    const auto resolved = resolvedRows();
    ASSERT_EQ(resolved.size(), 2u);
    // Compares resolution and time together: rows applied in one go get the same time stamp.
    EXPECT_EQ(resolved.at(rows[0].id), resolved.at(rows[2].id)) << "one resolution, one time";
    EXPECT_EQ(resolved.at(rows[0].id).first, "keepMine");
    EXPECT_EQ(notes(), std::vector<std::string>{"resolved 2 conflicts"});
    EXPECT_EQ(controller().choiceState().all(),
              (std::map<std::int64_t, ConflictResolution>{{rows[1].id, kMine}}));
    const std::string lines = controller().failureMessage().toStdString();
    // rfind with position 0 tests for a prefix. The reason after the path is left open, and having
    // no line break shows that only one row failed.
    EXPECT_EQ(lines.rfind("b.txt: ", 0), 0u) << lines;
    EXPECT_EQ(lines.find('\n'), std::string::npos) << lines;
    EXPECT_EQ(local("a.txt"), "mine a.txt");
    // The failed row's file must be untouched, still with the server's version.
    EXPECT_EQ(local("b.txt"), "theirs b.txt");
    // Three conflicts less the two resolved ones leave 1, so the counts are reloaded after a
    // partial success too.
    EXPECT_EQ(state().conflicts().countFor("p"), 1);
}

}  // namespace
}  // namespace wendlemark
