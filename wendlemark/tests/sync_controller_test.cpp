// The sync controller with a scripted runner and a real application
// database: statuses, records, refusals and failures; and one real run per
// direction through the worker runner against the WebDAV test server.
#include "services/sync/sync_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app_db_test_support.h"
#include "data/secrets_backend.h"
#include "services/sync/attention_note.h"
#include "services/sync/worker_sync_runner.h"
#include "testing/scripted_runner.h"
#include "util/errors.h"
#include "wait_for.h"
#include "worker_runner_fixture.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testkit::ScriptedRunner;

// The pairing list as the pairings cell holds it: what the database stores.
std::optional<Pairing> storedPairing(AppDatabase& db, const std::string& id) {
    // The list is read again on each call, so a pairing changed or deleted between two runs is
    // seen at the next lookup.
    for (Pairing& pairing : db.listPairings()) {
        if (pairing.id == id)
            return pairing;
    }
    return std::nullopt;
}

// The size is fixed at 10 bytes; the test that counts bytes builds its operations itself.
SyncOp op(OpKind kind, const std::string& path) {
    return SyncOp{kind, path, 10, std::nullopt};
}

// The file count matters where a plan reaches the delete guard, since it ends up in the note;
// those tests pass their own count instead of 100.
SyncPlan planOf(std::vector<SyncOp> ops, std::int64_t targetFileCount = 100) {
    return SyncPlan(std::move(ops), targetFileCount);
}

// Turns a status into one line so that a sequence of statuses can be compared as a list of
// strings. Byte counts are left out, which is why the byte test reads the status itself.
std::string describe(const PairingStatus& status) {
    return std::visit(
        [](const auto& s) -> std::string {
            using S = std::decay_t<decltype(s)>;
            // The last branch takes whatever is not idle, syncing or attention and reads its
            // message, so a new status type without that member stops the build here.
            if constexpr (std::is_same_v<S, StatusIdle>) {
                return s.lastReport ? "idle " + std::string(toName(s.lastReport->status)) : "idle";
            } else if constexpr (std::is_same_v<S, StatusSyncing>) {
                return "syncing " + std::to_string(s.done) + "/" + std::to_string(s.total) +
                       (s.currentPath ? " " + *s.currentPath : "");
            } else if constexpr (std::is_same_v<S, StatusAttention>) {
                return "attention " + std::to_string(s.plan.deleteCount());
            } else {
                return "error " + s.message;
            }
        },
        status);
}

// A test calls syncNow or preview on a controller, waits until the run has reached the scripted
// runner, plays events into it and then waits for the answer. The database, gate and runner are
// shared by the controllers of a test, so runs of two pairings can overlap. They are declared
// before the controllers and therefore outlive them, since members are destroyed in reverse order.
class SyncControllerTest : public ::testing::Test {
protected:
    // Both pairings must be stored before a controller looks them up. The device name is saved
    // because the run request is expected to carry it.
    void SetUp() override {
        db().insertPairing(test::makePairing("p1"));
        db().insertPairing(test::makePairing("p2", "Photos"));
        AppSettings settings;
        settings.deviceName = "Desk";
        db().saveSettings(settings);
        spec_.kind = ProviderKind::webdav;
        spec_.settings = {{"baseUrl", "http://127.0.0.1:1/dav/"}, {"username", "u"}};
        spec_.secrets = {{"password", "secret"}};
    }

    AppDatabase& db() { return store_.db(); }

    // The callbacks capture the fixture and read its members when called, so a test can change the
    // clock, the credential lookup or the pairing after its controller exists.
    ControllerDeps deps() {
        ControllerDeps d;
        d.gate = &gate_;
        // The override wins for its own id; other ids still go to the database.
        d.findPairing = [this](const std::string& id) -> std::optional<Pairing> {
            if (pairingOverride_ && pairingOverride_->id == id)
                return pairingOverride_;
            return storedPairing(db(), id);
        };
        // The id is ignored: both pairings get the same answer, whatever resolve_ currently is.
        d.resolveSpec = [this](const std::string&) { return resolve_(); };
        d.runner = &runner_;
        d.database = &db();
        d.indexDbPath = "/data/sync_index.db";
        d.nowMs = [this] { return clock_; };
        d.conflictsChanged = [this] { ++conflictReloads_; };
        // A missing failure is written as "ok", so the list also shows the runs that ended without
        // a refusal.
        d.outcome = [this](const std::string& pairingId,
                           const std::optional<std::string>& failure) {
            outcomes_.push_back(pairingId + ": " + failure.value_or("ok"));
        };
        return d;
    }

    // Creates the controller at the first call for an id and returns the same one afterwards.
    // Reports that it should start with must be stored before that first call.
    SyncController& controller(const std::string& id = "p1") {
        auto& c = controllers_[id];
        if (!c) {
            c = std::make_unique<SyncController>(id, deps());
            // Connected after construction, so the starting status is not in the list; what gets
            // recorded is the status at the moment of each announcement.
            QObject::connect(c.get(), &SyncController::statusChanged, [this, id] {
                statuses_[id].push_back(describe(controllers_[id]->status()));
            });
        }
        return *c;
    }
    // Looking up an id without announcements creates an empty list, so a test can ask for a
    // pairing that stayed silent.
    const Lines& statuses(const std::string& id = "p1") { return statuses_[id]; }

    // Waits until the controller has handed its run to the runner.
    void waitForRun(std::size_t count = 1) {
        // The count is the total since the test began, not the number of new runs: the second run
        // of a test needs 2. A failed assertion here leaves this helper, not the test that called
        // it.
        ASSERT_TRUE(testkit::waitUntil([&] { return runner_.calls.size() >= count; }));
    }

    std::vector<SyncReport> reports(const std::string& id = "p1") { return db().listReports(id); }

    test::TempAppDatabase store_;
    SyncAdmissionGate gate_;
    ScriptedRunner runner_;
    ProviderSpec spec_;
    // Answers at once with the spec as it is at the time of the call. Tests replace it to play
    // missing credentials or a failing lookup.
    std::function<QFuture<std::optional<ProviderSpec>>()> resolve_ = [this] {
        return QtFuture::makeReadyFuture(std::optional<ProviderSpec>(spec_));
    };
    std::optional<Pairing> pairingOverride_;
    // Stands still unless a test moves it, so start times and durations can be compared exactly.
    std::int64_t clock_ = 1'700'000'000'000;
    int conflictReloads_ = 0;
    Lines outcomes_;
    std::map<std::string, std::unique_ptr<SyncController>> controllers_;
    std::map<std::string, Lines> statuses_;
};

// Two reports with different statuses show which one was picked: the one started at 2000 is
// partial, so "idle partial" cannot come from the older one. Both are stored before the controller
// of p2 is created.
TEST_F(SyncControllerTest, StartsIdleWithThePairingsNewestStoredReport) {
    EXPECT_EQ(describe(controller().status()), "idle");
    SyncReport older = test::makeReport("p2", 1000, "older");
    SyncReport newer = test::makeReport("p2", 2000, "newer");
    newer.status = SyncStatus::partial;
    db().insertReport("p2", older);
    db().insertReport("p2", newer);
    EXPECT_EQ(describe(controller("p2").status()), "idle partial");
}

// One of three uploads and downloads fails, yet the run goes on to its end and is stored as the
// runner reported it, with two files transferred and one failure.
TEST_F(SyncControllerTest, ARunOfThreeOperationsWhoseSecondFailsEndsPartial) {
    QFuture<bool> answer = controller().syncNow();
    waitForRun();
    EXPECT_TRUE(controller().isRunning());
    SyncReport report;
    report.pairingId = "p1";
    report.startedAtMs = clock_;
    report.filesTransferred = 2;
    report.status = SyncStatus::partial;
    report.failures = {{"b.txt", "SocketError: Connection reset by peer"}};
    const SyncOp a = op(OpKind::upload, "a.txt");
    const SyncOp b = op(OpKind::upload, "b.txt");
    const SyncOp c = op(OpKind::download, "c.txt");
    runner_.play(ScanStarted{})
        .play(ScanCompleted{})
        .play(PlanReady{planOf({a, b, c})})
        .play(OpStarted{a})
        .play(OpCompleted{a})
        .play(OpStarted{b})
        .play(OpFailed{b})
        .play(OpStarted{c})
        .play(OpProgress{c, 5})
        .play(OpCompleted{c})
        .play(CycleCompleted{report})
        .end();
    EXPECT_TRUE(testkit::waitFor(answer));
    // The progress after the first within one interval is not announced on
    // its own: the end is, at once.
    EXPECT_EQ(statuses(),
              (Lines{"syncing 0/0", "syncing 0/3", "syncing 0/3 a.txt", "idle partial"}));
    EXPECT_FALSE(controller().isRunning());
    ASSERT_EQ(reports().size(), 1u);
    // Comparing the JSON text covers the fields it carries in one step, including the failure
    // entry.
    EXPECT_EQ(reports()[0].toJsonText(), report.toJsonText());
    // The conflict list is reloaded once after a completed run, even though this report has no
    // conflicts.
    EXPECT_EQ(conflictReloads_, 1);
}

// The stored text and number are turned into what the worker accepts. Directions are matched with
// their case, so "Push" and the empty string fall back to push. Concurrency keeps 1, 2 and 8,
// while 3 and 0 become 4.
TEST_F(SyncControllerTest, TheRunGetsThePairingsConfigurationDirectionAndConcurrency) {
    const struct {
        std::string direction;
        std::int64_t concurrency;
        SyncDirection expectedDirection;
        int expectedConcurrency;
    } cases[] = {
        {"push", 1, SyncDirection::push, 1},     {"pull", 2, SyncDirection::pull, 2},
        {"twoWay", 8, SyncDirection::twoWay, 8}, {"Push", 3, SyncDirection::push, 4},
        {"", 0, SyncDirection::push, 4},
    };
    for (const auto& c : cases) {
        Pairing p = test::makePairing("p1");
        p.direction = c.direction;
        p.concurrency = c.concurrency;
        pairingOverride_ = p;
        // Taken before the request, so that waiting for one more finds this round's run and not
        // the one of the round before.
        const std::size_t before = runner_.calls.size();
        QFuture<bool> answer = controller().syncNow(7);
        waitForRun(before + 1);
        const SyncRunRequest& r = runner_.last().request;
        EXPECT_EQ(r.pairing.direction, c.expectedDirection) << c.direction;
        EXPECT_EQ(r.concurrency, c.expectedConcurrency) << c.concurrency;
        EXPECT_EQ(r.pairing.pairingId, "p1");
        EXPECT_EQ(r.pairing.localPath, p.localPath);
        EXPECT_EQ(r.pairing.deviceName, "Desk");
        EXPECT_EQ(r.pairing.rules.size(), db().listFilterRules("p1").size());
        // Compared without printing: a failure message must not show a secret.
        EXPECT_TRUE(r.remote.secrets.value("password") == spec_.secrets.value("password"));
        EXPECT_EQ(r.indexDbPath, "/data/sync_index.db");
        // The 7 given to syncNow is the number of deletes already approved; it has to reach the
        // worker unchanged.
        EXPECT_EQ(r.approvedDeleteCount, std::optional<std::int64_t>(7));
        EXPECT_FALSE(r.previewOnly);
        runner_.play(CycleCompleted{test::makeReport("p1", clock_, "")}).end();
        EXPECT_TRUE(testkit::waitFor(answer));
    }
}

// A pairing has one run at a time, whether sync or preview. A refused request answers at once,
// with false or no plan, and does not reach the runner, which is why the number of calls stays the
// same.
TEST_F(SyncControllerTest, ASyncAndAPreviewOfOnePairingRefuseEachOther) {
    QFuture<bool> sync = controller().syncNow();
    waitForRun();
    EXPECT_FALSE(testkit::waitFor(controller().preview()).has_value());
    EXPECT_FALSE(testkit::waitFor(controller().syncNow()));
    EXPECT_EQ(runner_.calls.size(), 1u);
    runner_.play(CycleCompleted{test::makeReport("p1", clock_, "")}).end();
    EXPECT_TRUE(testkit::waitFor(sync));

    QFuture<std::optional<SyncPlan>> preview = controller().preview();
    waitForRun(2);
    EXPECT_TRUE(runner_.last().request.previewOnly);
    // A preview carries no approved deletes; it is marked as preview only and ends with the plan.
    EXPECT_FALSE(runner_.last().request.approvedDeleteCount.has_value());
    EXPECT_FALSE(testkit::waitFor(controller().syncNow()));
    EXPECT_FALSE(testkit::waitFor(controller().preview()).has_value());
    EXPECT_EQ(runner_.calls.size(), 2u);
    // Another pairing is not held up.
    QFuture<bool> other = controller("p2").syncNow();
    waitForRun(3);
    runner_.play(CycleCompleted{test::makeReport("p2", clock_, "")}).end();
    EXPECT_TRUE(testkit::waitFor(other));

    // The preview is the second call, but last() now means the run of p2, so its listener is
    // addressed by index.
    runner_.calls[1]->listener.onEvent(ScanStarted{});
    runner_.calls[1]->listener.onEvent(PlanReady{planOf({op(OpKind::upload, "a.txt")})});
    runner_.calls[1]->listener.onDone();
    const std::optional<SyncPlan> plan = testkit::waitFor(preview);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->ops().size(), 1u);
    // One report from the sync; the refused requests and the preview stored nothing.
    EXPECT_EQ(reports().size(), 1u);
    // The status is still the one the sync left: the preview's scan and plan did not touch it.
    EXPECT_EQ(describe(controller().status()), "idle ok");
}

// Pausing blocks syncNow before a run starts, so there is no report and no status change. A
// preview is let through.
TEST_F(SyncControllerTest, APausedPairingIsNotSyncedButCanBePreviewed) {
    Pairing p = test::makePairing("p1");
    p.paused = true;
    // Written to the database, which the controller's lookup reads when the sync is requested.
    db().updatePairing(p);
    EXPECT_FALSE(testkit::waitFor(controller().syncNow()));
    EXPECT_TRUE(runner_.calls.empty());
    EXPECT_TRUE(reports().empty());
    EXPECT_FALSE(controller().isRunning());

    QFuture<std::optional<SyncPlan>> preview = controller().preview();
    waitForRun();
    runner_.play(ScanStarted{}).play(ScanCompleted{}).play(PlanReady{planOf({})}).end();
    EXPECT_TRUE(testkit::waitFor(preview).has_value());
    EXPECT_TRUE(statuses().empty());
    EXPECT_TRUE(reports().empty());
}

// A pairing that cannot be found is turned away like a paused one: nothing is run, announced or
// stored, not even an error.
TEST_F(SyncControllerTest, AnUnknownPairingIsNotSyncedAndKeepsItsStatus) {
    EXPECT_FALSE(testkit::waitFor(controller("gone").syncNow()));
    EXPECT_FALSE(testkit::waitFor(controller("gone").preview()).has_value());
    EXPECT_TRUE(runner_.calls.empty());
    EXPECT_TRUE(statuses("gone").empty());
    EXPECT_TRUE(reports("gone").empty());
}

// The answer of syncNow tells whether the request was taken up, not whether the files were synced.
// Here it is true because the attempt was recorded as a failed run, whereas a refusal gives false
// and leaves no trace.
TEST_F(SyncControllerTest, MissingCredentialsAreRecordedBySyncAndShownByPreview) {
    resolve_ = [] { return QtFuture::makeReadyFuture(std::optional<ProviderSpec>()); };
    EXPECT_TRUE(testkit::waitFor(controller().syncNow()));
    EXPECT_TRUE(runner_.calls.empty());
    EXPECT_EQ(describe(controller().status()), "error Account not found or credentials missing");
    ASSERT_EQ(reports().size(), 1u);
    const SyncReport stored = reports()[0];
    EXPECT_EQ(stored.status, SyncStatus::failed);
    EXPECT_EQ(stored.startedAtMs, clock_);
    ASSERT_EQ(stored.failures.size(), 1u);
    // An empty path marks a failure of the run as a whole rather than of one file.
    EXPECT_EQ(stored.failures[0].relPath, "");
    EXPECT_EQ(stored.failures[0].message, "Account not found or credentials missing");

    // A preview that fails shows its error as the status but stores no report, since it is not a
    // sync.
    EXPECT_FALSE(testkit::waitFor(controller("p2").preview()).has_value());
    EXPECT_EQ(describe(controller("p2").status()),
              "error Account not found or credentials missing");
    EXPECT_TRUE(reports("p2").empty());
}

// The lookup can fail in two ways: by returning a failed future, or by throwing before there is a
// future at all. Both must end in the same message and leave the controller free for the next run,
// which the second round of the loop then needs.
TEST_F(SyncControllerTest, AFailedCredentialLookupIsRecordedAsTheRunsFailure) {
    const std::function<QFuture<std::optional<ProviderSpec>>()> lookups[] = {
        [] {
            return failedFuture<std::optional<ProviderSpec>>(
                std::make_exception_ptr(Exception("keychain locked")));
        },
        []() -> QFuture<std::optional<ProviderSpec>> { throw Exception("keychain locked"); },
    };
    std::size_t stored = 0;
    for (const auto& lookup : lookups) {
        resolve_ = lookup;
        EXPECT_TRUE(testkit::waitFor(controller().syncNow()));
        EXPECT_EQ(describe(controller().status()), "error Exception: keychain locked");
        // The count goes up by one in each round, so one report per failed sync is stored, no
        // more.
        ASSERT_EQ(reports().size(), ++stored);
        EXPECT_EQ(reports()[0].failures.at(0).message, "Exception: keychain locked");
        EXPECT_FALSE(controller().isRunning());

        // Puts another message into the status first. Without it the second round would find the
        // expected text already there from the first and prove nothing about this preview.
        controller("p2").recordError("before");
        EXPECT_FALSE(testkit::waitFor(controller("p2").preview()).has_value());
        EXPECT_EQ(describe(controller("p2").status()), "error Exception: keychain locked");
        EXPECT_FALSE(controller("p2").isRunning());
    }
    EXPECT_TRUE(runner_.calls.empty());
    EXPECT_TRUE(reports("p2").empty());
}

TEST_F(SyncControllerTest, AFailedRunStoresTheFirstLineCutAt200UnitsWithoutHalfASurrogatePair) {
    // "Bad state: " (11 units) + 188 units puts the emoji's two units at
    // 199 and 200: the cut at 200 must drop it whole.
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string firstLine = std::string(188, 'x') + emoji + std::string(49, 'y');
    QFuture<bool> answer = controller().syncNow();
    waitForRun();
    runner_.play(ScanStarted{}).fail(firstLine + "\nsecond line\nthird line");
    // The controller cancels the run on its first error and completes the answer without waiting
    // for the stream to end; no end is played here.
    EXPECT_TRUE(runner_.last().cancelled);
    EXPECT_TRUE(testkit::waitFor(answer));
    // The prefix counts towards the limit: 11 and 188 make 199 units, one short of 200, because
    // the emoji needs two.
    const std::string expected = "Bad state: " + std::string(188, 'x');
    EXPECT_EQ(describe(controller().status()), "error " + expected);
    ASSERT_EQ(reports().size(), 1u);
    const SyncReport stored = reports()[0];
    EXPECT_EQ(stored.status, SyncStatus::failed);
    EXPECT_EQ(stored.failures.at(0).message, expected);
    EXPECT_EQ(stored.filesTransferred + stored.bytesTransferred + stored.filesDeleted, 0);
}

// The runner stops before deleting and asks for attention with its plan. The controller stores a
// report of that, shows the plan in its status and finishes the run, so the answer is true and the
// plan waits in the status for a decision.
TEST_F(SyncControllerTest, TheDeleteGuardStoresAnAttentionReportAndWaitsWithThePlan) {
    QFuture<bool> answer = controller().syncNow();
    waitForRun();
    std::vector<SyncOp> ops;
    for (int i = 0; i < 12; ++i)
        ops.push_back(op(OpKind::deleteRemote, "old/" + std::to_string(i)));
    const SyncPlan plan = planOf(ops, 20);
    runner_.play(ScanStarted{}).play(ScanCompleted{}).play(PlanReady{plan});
    // Moved between the start and the end of the run: the start time must be the earlier value and
    // the duration the 1500 between them.
    clock_ += 1500;
    runner_.play(NeedsAttention{plan}).end();
    EXPECT_TRUE(testkit::waitFor(answer));
    EXPECT_EQ(describe(controller().status()), "attention 12");
    ASSERT_EQ(reports().size(), 1u);
    const SyncReport stored = reports()[0];
    EXPECT_EQ(stored.status, SyncStatus::attention);
    EXPECT_EQ(stored.filesDeleted, 12);
    EXPECT_EQ(stored.filesTransferred, 0);
    EXPECT_EQ(stored.bytesTransferred, 0);
    EXPECT_EQ(stored.startedAtMs, clock_ - 1500);
    EXPECT_EQ(stored.durationMs, 1500);
    EXPECT_TRUE(stored.failures.empty() && stored.conflicts.empty());
    // What it would have deleted, for the screens: nothing was deleted.
    EXPECT_EQ(stored.notes,
              std::vector<std::string>{"would delete 0 local and 12 remote of 20 files"});
    // The note is text that is read back elsewhere, so what the controller writes must parse into
    // the same three numbers: 0 local, 12 remote, 20 files.
    EXPECT_EQ(parseAttentionNote(stored.notes.front()), (GuardedDeletes{0, 12, 20}));
}

// The total is fixed by the plan: 1000 + 3000 + 500 + 0 = 4500. The amount done is the full size
// of the finished operations plus the latest progress of those under way.
TEST_F(SyncControllerTest, TheSyncingStatusCountsTheBytesFinishedAndThoseMovingNow) {
    QFuture<bool> answer = controller().syncNow();
    waitForRun();
    const SyncOp a{OpKind::upload, "a.bin", 1000, std::nullopt};
    const SyncOp b{OpKind::download, "b.bin", 3000, std::nullopt};
    const SyncOp c{OpKind::deleteRemote, "c.bin", 0, std::nullopt};
    const SyncOp d{OpKind::upload, "d.bin", 500, std::nullopt};
    // Progress replaces the operation's earlier value: 600 for a and 1000 for b give 1600, then b
    // falls back to 200 and gives 800. Completing a counts its full 1000, so 1200. The 9000
    // reported for b is held at its size of 3000, which makes 4000, and its failure changes
    // nothing. Completing d adds 500.
    const SyncEvent events[] = {
        PlanReady{SyncPlan({a, b, d, c}, 10)},
        OpStarted{a},
        OpStarted{b},
        OpProgress{a, 600},
        OpProgress{b, 1000},  // two transfers at once
        OpProgress{b, 200},   // a second attempt starts again
        OpCompleted{a},
        OpProgress{b, 9000},  // never more than its size
        OpFailed{b},          // counted as done, the status unchanged
        OpStarted{d},
        OpCompleted{d},
        OpStarted{c},
        OpCompleted{c},
    };
    // The status as it is after each event (announced or not yet).
    std::vector<std::string> bytes;
    // Read straight from the status, as announcements are held back within an interval. There are
    // 13 events and 13 expected values, so a status other than syncing after one of them would
    // show as a missing entry.
    for (const SyncEvent& event : events) {
        runner_.play(event);
        if (const auto* s = std::get_if<StatusSyncing>(&controller().status()))
            bytes.push_back(std::to_string(s->bytesDone) + "/" + std::to_string(s->bytesTotal));
    }
    EXPECT_EQ(bytes,
              (std::vector<std::string>{"0/4500", "0/4500", "0/4500", "600/4500", "1600/4500",
                                        "800/4500", "1200/4500", "4000/4500", "4000/4500",
                                        "4000/4500", "4500/4500", "4500/4500", "4500/4500"}));
    runner_.play(CycleCompleted{test::makeReport("p1", clock_, "done")}).end();
    EXPECT_TRUE(testkit::waitFor(answer));
}

// Announcing 3,000 events one by one would flood the listeners. The first progress goes out at
// once, the following ones update the status silently, and the newest state is announced when the
// interval ends.
TEST_F(SyncControllerTest, AStreamOfProgressIsAnnouncedOncePerIntervalWithItsNewestState) {
    QFuture<bool> answer = controller().syncNow();
    waitForRun();
    std::vector<SyncOp> ops;
    for (int i = 0; i < 1000; ++i)
        ops.push_back(op(OpKind::download, "f" + std::to_string(i) + ".txt"));
    runner_.play(PlanReady{planOf(ops)});
    for (const SyncOp& o : ops)
        runner_.play(OpStarted{o}).play(OpProgress{o, 1}).play(OpCompleted{o});
    // 3,000 events at once: the first announced, the rest wait for the
    // interval's end.
    EXPECT_EQ(statuses(), (Lines{"syncing 0/0", "syncing 0/1000", "syncing 0/1000 f0.txt"}));
    // The fourth announcement comes from the interval's end, not from an event, so it has to be
    // waited for. It carries no path because the last file is already complete.
    ASSERT_TRUE(testkit::waitUntil([&] { return statuses().size() == 4; }));
    EXPECT_EQ(statuses().back(), "syncing 1000/1000");
    // Nothing new: no further announcement once the interval has passed.
    const auto quietUntil = std::chrono::steady_clock::now() +
                            std::chrono::milliseconds(3 * SyncController::kProgressNoticeMs);
    testkit::waitUntil([&] { return std::chrono::steady_clock::now() > quietUntil; });
    EXPECT_EQ(statuses().size(), 4u);
    // The end is announced at once, progress waiting or not.
    runner_.play(OpStarted{ops[0]})
        .play(CycleCompleted{test::makeReport("p1", clock_, "done")})
        .end();
    EXPECT_EQ(statuses().back(), "idle ok");
    EXPECT_TRUE(testkit::waitFor(answer));
    // Waits past further intervals after the end: progress still held back when the run finished
    // must not be announced later and cover the final status.
    testkit::waitUntil([&] {
        return std::chrono::steady_clock::now() >
               quietUntil + std::chrono::milliseconds(2 * SyncController::kProgressNoticeMs);
    });
    EXPECT_EQ(statuses().back(), "idle ok");
}

// The conflict stored beforehand must stay open beside the two new ones, which gives three rows
// with the old one first.
TEST_F(SyncControllerTest, ACompletedRunAddsOneConflictRowPerConflictAtItsStartTime) {
    db().insertConflict("p1", {"old.txt", "old (conflict).txt", "Desk"}, 10);
    QFuture<bool> answer = controller().syncNow();
    waitForRun();
    // The report starts at 5000, far from the fixture's clock, so the time in the rows shows that
    // it was taken from the report.
    SyncReport report = test::makeReport("p1", 5000, "two conflicts");
    report.conflicts = {{"a.txt", "a (conflict Desk).txt", "Desk"},
                        {"b/c.txt", "b/c (conflict Desk).txt", "Desk"}};
    runner_.play(CycleCompleted{report}).end();
    EXPECT_TRUE(testkit::waitFor(answer));
    const std::vector<ConflictRow> rows = db().listOpenConflicts("p1");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].relPath, "a.txt");
    EXPECT_EQ(rows[1].conflictRelPath, "a (conflict Desk).txt");
    EXPECT_EQ(rows[2].relPath, "b/c.txt");
    // The creation time and the device are checked in the table itself, through a second
    // connection to the same database.
    sqlite::Database raw = store_.raw();
    EXPECT_EQ(test::queryText(raw,
                              "SELECT group_concat(created_at_ms || ' ' || device, ',') FROM "
                              "(SELECT * FROM conflicts WHERE rel_path <> 'old.txt' ORDER BY id)"),
              "5000 Desk,5000 Desk");
    EXPECT_EQ(db().openConflictCounts().at("p1"), 3);
    EXPECT_EQ(conflictReloads_, 1);
}

// A run is on record from its start to its end, whichever way it ends: a
// record left over is what a quit, a crash or a power loss leaves.
TEST_F(SyncControllerTest, ARunIsRecordedAsUnderWayUntilItsEndIsStored) {
    // Aggregating no rows gives NULL in SQL, which coalesce turns into "none", so an empty table
    // reads as a word of its own.
    const auto underWay = [this] {
        sqlite::Database raw = store_.raw();
        return test::queryText(raw,
                               "SELECT coalesce(group_concat(pairing_id || ' ' || started_at_ms), "
                               "'none') FROM runs_in_progress");
    };
    // The four ways a run can end here: completed, failed, stopped by the delete guard, and a
    // stream that closes without a result.
    const std::function<void(ScriptedRunner&)> endings[] = {
        [](ScriptedRunner& r) {
            r.play(CycleCompleted{test::makeReport("p1", 4000, "done")}).end();
        },
        [](ScriptedRunner& r) { r.fail("Exception: boom").end(); },
        [](ScriptedRunner& r) {
            r.play(NeedsAttention{planOf({op(OpKind::deleteLocal, "a")}, 1)}).end();
        },
        [](ScriptedRunner& r) { r.end(); },
    };
    for (std::size_t i = 0; i < std::size(endings); ++i) {
        // Each round starts one millisecond later, so the record expected, such as "p1 4001", can
        // only be the one of this round.
        clock_ = 4000 + static_cast<std::int64_t>(i);
        QFuture<bool> answer = controller().syncNow();
        waitForRun(i + 1);
        EXPECT_EQ(underWay(), "p1 " + std::to_string(clock_)) << i;
        endings[i](runner_);
        EXPECT_TRUE(testkit::waitFor(answer)) << i;
        EXPECT_EQ(underWay(), "none") << i;
        // Asks the database what it would treat as interrupted at the next start; a run that ended
        // properly must not be counted.
        EXPECT_EQ(db().recordInterruptedRuns(std::nullopt), 0) << i;
    }
    EXPECT_EQ(reports().size(), std::size(endings));
}

// "Last sync" is the newest run that synced the files, whatever failed or
// stopped since: read from the log when the newest report is not one, and
// moved by each completed run that is.
TEST_F(SyncControllerTest, TheLastSyncIsTheNewestRunThatSyncedTheFiles) {
    // Reports are listed from oldest to newest. Ok and partial runs count as having synced the
    // files; attention and failed ones do not, so the search goes back past them.
    struct Case {
        const char* situation;
        std::vector<std::pair<std::int64_t, SyncStatus>> reports;
        std::optional<std::int64_t> lastSynced;
    };
    const Case cases[] = {
        {"never ran", {}, std::nullopt},
        {"one ok run", {{100, SyncStatus::ok}}, 100},
        {"a failed run after an ok one", {{100, SyncStatus::ok}, {200, SyncStatus::failed}}, 100},
        {"a partial run, then a stop and a failure",
         {{100, SyncStatus::partial}, {200, SyncStatus::attention}, {300, SyncStatus::failed}},
         100},
        {"only failures", {{200, SyncStatus::failed}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // Removing and storing the pairing again clears the reports of the case before. The last
        // case depends on it: it expects no time at all, after rounds that held successful runs.
        db().deletePairing("p2");
        db().insertPairing(test::makePairing("p2", "Photos"));
        for (const auto& [at, status] : c.reports) {
            SyncReport report = test::makeReport("p2", at, "run");
            report.status = status;
            db().insertReport("p2", report);
        }
        // Uses a new controller for each case, as the one kept by the fixture would carry over
        // what it learned from earlier reports.
        EXPECT_EQ(SyncController("p2", deps()).lastSyncedAtMs(), c.lastSynced);
    }

    QFuture<bool> answer = controller().syncNow();
    waitForRun();
    runner_.play(CycleCompleted{test::makeReport("p1", 5000, "done")}).end();
    EXPECT_TRUE(testkit::waitFor(answer));
    // The time is the start given in the report, 5000, not the fixture's clock.
    EXPECT_EQ(controller().lastSyncedAtMs(), 5000);
    answer = controller().syncNow();
    waitForRun(2);
    runner_.fail("Exception: WebDAV MKCOL failed with 401 for .wendlemark").end();
    EXPECT_TRUE(testkit::waitFor(answer));
    // The failed run is now the newest report, but the time stays where the completed run put it.
    EXPECT_EQ(controller().lastSyncedAtMs(), 5000);
}

// A scan and a plan are not a result. If the stream closes after them, the controller has to
// supply an error itself, or the pairing would show as syncing for good.
TEST_F(SyncControllerTest, AStreamThatEndsWithoutAResultIsAFailureNotASyncingStatus) {
    QFuture<bool> answer = controller().syncNow();
    waitForRun();
    runner_.play(ScanStarted{}).play(ScanCompleted{}).play(PlanReady{planOf({})}).end();
    EXPECT_TRUE(testkit::waitFor(answer));
    EXPECT_EQ(describe(controller().status()), "error Bad state: Sync ended without a result");
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].failures.at(0).message, "Bad state: Sync ended without a result");
}

// The pairing is deleted while its run is under way. Whatever the end, the answer still completes
// and neither a report nor a conflict may be written for a pairing that is gone.
TEST_F(SyncControllerTest, APairingRemovedDuringItsRunGetsNoRows) {
    const std::function<void(ScriptedRunner&)> endings[] = {
        [](ScriptedRunner& r) {
            SyncReport report = test::makeReport("p1", 5000, "");
            report.conflicts = {{"a.txt", "a (conflict Desk).txt", "Desk"}};
            r.play(CycleCompleted{report}).end();
        },
        [](ScriptedRunner& r) {
            std::vector<SyncOp> ops(12, op(OpKind::deleteLocal, "x"));
            r.play(NeedsAttention{planOf(ops, 12)}).end();
        },
        [](ScriptedRunner& r) { r.fail("Exception: gone"); },
        [](ScriptedRunner& r) { r.end(); },
    };
    for (const auto& ending : endings) {
        // Stored anew in each round because the round before deleted it; the fixture keeps using
        // the same controller for p3.
        db().insertPairing(test::makePairing("p3", "Temp"));
        QFuture<bool> answer = controller("p3").syncNow();
        waitForRun(runner_.calls.size() + 1);
        db().deletePairing("p3");
        ending(runner_);
        EXPECT_TRUE(testkit::waitFor(answer));
        EXPECT_TRUE(reports("p3").empty());
        EXPECT_TRUE(db().listOpenConflicts("p3").empty());
    }
    // The first ending does carry a conflict, but since no row was written there is nothing to
    // reload.
    EXPECT_EQ(conflictReloads_, 0);
}

// Both syncs and previews ask the gate first. While it is held they are refused without a run or a
// status, and releasing one of two holds changes nothing.
TEST_F(SyncControllerTest, OverlappingHoldsOfTheGateRefuseUntilTheLastIsReleased) {
    SyncAdmissionGate::Hold first = gate_.suspend();
    SyncAdmissionGate::Hold second = gate_.suspend();
    EXPECT_FALSE(testkit::waitFor(controller().syncNow()));
    first.release();
    EXPECT_FALSE(testkit::waitFor(controller().syncNow()));
    EXPECT_FALSE(testkit::waitFor(controller().preview()).has_value());
    EXPECT_TRUE(runner_.calls.empty());
    EXPECT_TRUE(statuses().empty());
    second.release();

    // A hold of one pairing holds that pairing only.
    SyncAdmissionGate::Hold pairingHold = gate_.suspendPairing("p1");
    EXPECT_FALSE(testkit::waitFor(controller().syncNow()));
    QFuture<bool> other = controller("p2").syncNow();
    // The first run to reach the runner is that of p2, because the requests for p1 before it were
    // all refused.
    waitForRun();
    EXPECT_EQ(runner_.last().request.pairing.pairingId, "p2");
    runner_.play(CycleCompleted{test::makeReport("p2", clock_, "")}).end();
    EXPECT_TRUE(testkit::waitFor(other));
    pairingHold.release();

    QFuture<bool> answer = controller().syncNow();
    waitForRun(2);
    runner_.play(CycleCompleted{test::makeReport("p1", clock_, "")}).end();
    EXPECT_TRUE(testkit::waitFor(answer));
}

TEST_F(SyncControllerTest, AStoredRuleThatNoLongerValidatesFailsTheRunBeforeTheWorker) {
    sqlite::Database raw = store_.raw();
    // Changed directly in the table to get past the checks that apply when a rule is stored. This
    // needs p1 to have rules already, which it gets when it is inserted.
    raw.exec("UPDATE filter_rules SET pattern = '../outside' WHERE pairing_id = 'p1'");
    EXPECT_TRUE(testkit::waitFor(controller().syncNow()));
    EXPECT_TRUE(runner_.calls.empty());
    const std::string status = describe(controller().status());
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix; the rest of the message is left open.
    EXPECT_EQ(status.rfind("error Invalid argument (pattern): must be a safe relative glob", 0), 0u)
        << status;
    // The failure is on record like that of a run, although the worker was not asked.
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(SyncControllerTest, AReportThatCannotBeStoredReachesTheCallerAndTheRunStillEnds) {
    resolve_ = [] { return QtFuture::makeReadyFuture(std::optional<ProviderSpec>()); };
    // Creates the controller while the table still exists, because it starts from the newest
    // stored report.
    controller();
    sqlite::Database raw = store_.raw();
    raw.exec("DROP TABLE activity");
    QFuture<bool> answer = controller().syncNow();
    // The database error comes out of the future, so the caller learns that the failure was not
    // recorded.
    EXPECT_THROW(testkit::waitFor(answer), SqliteError);
    // The run must be closed even so: a controller left as running would refuse each later
    // request, and whoever waits for it to become idle would wait forever.
    EXPECT_FALSE(controller().isRunning());
    EXPECT_TRUE(controller().whenIdle().isFinished());
    EXPECT_EQ(describe(controller().status()), "error Account not found or credentials missing");
}

// Without a run the future is finished from the start. Asked for during a run, it stays open until
// that run has ended, even if the runner has not been reached yet.
TEST_F(SyncControllerTest, WhenIdleCompletesWhenTheRunEnds) {
    EXPECT_TRUE(controller().whenIdle().isFinished());
    QFuture<bool> answer = controller().syncNow();
    QFuture<void> idle = controller().whenIdle();
    waitForRun();
    EXPECT_FALSE(idle.isFinished());
    runner_.play(CycleCompleted{test::makeReport("p1", clock_, "")}).end();
    testkit::waitFor(idle);
    EXPECT_TRUE(testkit::waitFor(answer));
}

// A successful preview leaves the status alone and hands its plan to the caller. A failed one
// gives no plan, so its error is shown as the status instead.
TEST_F(SyncControllerTest, APreviewAnswersItsLastPlanAndShowsOnlyItsFailure) {
    QFuture<std::optional<SyncPlan>> preview = controller().preview();
    waitForRun();
    runner_.play(ScanStarted{})
        .play(ScanCompleted{})
        .play(PlanReady{planOf({op(OpKind::upload, "a.txt"), op(OpKind::upload, "b.txt")})})
        .end();
    const std::optional<SyncPlan> plan = testkit::waitFor(preview);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->ops().size(), 2u);
    EXPECT_TRUE(statuses().empty());

    preview = controller().preview();
    waitForRun(2);
    runner_.play(ScanStarted{}).fail("SocketError: Connection refused\nat line 2");
    EXPECT_TRUE(runner_.last().cancelled);
    EXPECT_FALSE(testkit::waitFor(preview).has_value());
    // This is the single announcement of both previews. The message is cut at its first line, as
    // for a sync, and the prefix is put in front.
    EXPECT_EQ(statuses(), Lines{"error Bad state: SocketError: Connection refused"});
    EXPECT_TRUE(reports().empty());
}

// After each sync or preview the controller reports what the run says about the account: the
// refusal, or nothing if the account worked. Someone showing a sign-in problem can thus both raise
// and clear it.
TEST_F(SyncControllerTest, EveryEndTellsWhatTheAccountMetARefusalOrNone) {
    QFuture<bool> answer = controller().syncNow();
    waitForRun();
    runner_.play(ScanStarted{}).fail("WebDAV PROPFIND failed with 401 for <root>");
    EXPECT_TRUE(testkit::waitFor(answer));
    QFuture<std::optional<SyncPlan>> preview = controller().preview();
    waitForRun(2);
    runner_.play(ScanStarted{}).play(ScanCompleted{}).play(PlanReady{planOf({})}).end();
    EXPECT_TRUE(testkit::waitFor(preview).has_value());

    // A completed run with a refused file tells that refusal; one whose
    // failures say nothing against the account tells none.
    SyncReport report;
    report.pairingId = "p1";
    report.startedAtMs = clock_;
    report.status = SyncStatus::partial;
    // The refusal is the second entry, so the controller has to look through the failures and not
    // take the first.
    report.failures = {{"a.txt", "SocketError: Connection reset by peer"},
                       {"b.txt", "WebDAV PUT failed with 401 for b.txt"}};
    answer = controller().syncNow();
    waitForRun(3);
    runner_.play(ScanStarted{}).play(CycleCompleted{report}).end();
    EXPECT_TRUE(testkit::waitFor(answer));
    // Leaves just the dropped connection, which says nothing about the credentials, so this run
    // counts as "ok" although it is partial.
    report.failures.pop_back();
    answer = controller().syncNow();
    waitForRun(4);
    runner_.play(ScanStarted{}).play(CycleCompleted{report}).end();
    EXPECT_TRUE(testkit::waitFor(answer));

    // One entry per run, in order: the failed sync, the preview that worked, the sync with the
    // refused file and the sync without one.
    EXPECT_EQ(outcomes_, (Lines{"p1: Bad state: WebDAV PROPFIND failed with 401 for <root>",
                                "p1: ok", "p1: WebDAV PUT failed with 401 for b.txt", "p1: ok"}));
}

// The message is neither cut at 200 units nor ended at the first line, unlike the failure of a
// run, and no report is written.
TEST_F(SyncControllerTest, RecordErrorShowsTheWholeMessageAndStoresNothing) {
    const std::string message = std::string(300, 'm') + "\nsecond line";
    controller().recordError(message);
    EXPECT_EQ(statuses(), Lines{"error " + message});
    EXPECT_TRUE(reports().empty());
}

// Both futures outlive the controller and must not stay open: the one for idleness finishes, and
// the answer is cancelled because there is no result to give.
TEST_F(SyncControllerTest, DestroyingTheControllerCancelsItsRun) {
    QFuture<bool> answer = controller().syncNow();
    QFuture<void> idle = controller().whenIdle();
    waitForRun();
    controllers_.erase("p1");
    EXPECT_TRUE(runner_.last().cancelled);
    EXPECT_TRUE(idle.isFinished());
    EXPECT_TRUE(answer.isCanceled());
}

// One real run per direction, through the worker runner, against the
// WebDAV test server.
class SyncControllerIntegrationTest : public testkit::WebDavWorkerRunnerTest {
protected:
    // A controller of a stored pairing of this direction on the test folder.
    SyncController& controllerFor(const std::string& direction) {
        // Each direction gets its own pairing, local folder and remote prefix, so the three runs
        // cannot see one another's files.
        Pairing p = test::makePairing("p-" + direction);
        p.localPath = (scratch().path() / direction).string();
        p.direction = direction;
        p.remotePrefix = prefix() + "/" + direction;
        fs::create_directories(p.localPath);
        // The remote folder and the stored pairing must exist before the controller runs, since it
        // looks the pairing up by id and connects to its prefix.
        target().prepare(p.remotePrefix);
        store_.db().insertPairing(p);
        ControllerDeps d;
        // The clock and the notifications for conflicts and outcomes are not set here, so the
        // controller works with the defaults of its dependencies.
        d.gate = &gate_;
        d.findPairing = [this](const std::string& id) { return stored(id); };
        // The spec is built from the stored pairing's prefix, so the id must belong to a pairing
        // that has been stored.
        d.resolveSpec = [this](const std::string& id) {
            return QtFuture::makeReadyFuture(
                std::optional<ProviderSpec>(target().spec(stored(id)->remotePrefix)));
        };
        d.runner = &*runner_;
        d.database = &store_.db();
        // The controllers of a test share this one index file, as the pairings of an application
        // do.
        d.indexDbPath = (scratch().path() / "sync_index.db").string();
        controllers_.push_back(std::make_unique<SyncController>(p.id, d));
        return *controllers_.back();
    }

    std::optional<Pairing> stored(const std::string& id) { return storedPairing(store_.db(), id); }

    std::unique_ptr<RemoteProvider> providerFor(const std::string& direction) {
        // A connection of its own to the same prefix, used to place and read remote files without
        // going through the controller under test.
        return factory().buildProvider(target().spec(prefix() + "/" + direction));
    }

    test::TempAppDatabase store_;
    SyncAdmissionGate gate_;
    // Held by pointer so that references handed out earlier stay valid when the vector grows.
    std::vector<std::unique_ptr<SyncController>> controllers_;
};

// Throws with the actual status in the message if there is no report to return, which says more
// than a null pointer would. The reference points into the controller's status and is good until
// that changes.
const SyncReport& idleReport(const SyncController& c) {
    const auto* idle = std::get_if<StatusIdle>(&c.status());
    if (!idle || !idle->lastReport)
        throw std::logic_error("not idle with a report: " + describe(c.status()));
    return *idle->lastReport;
}

TEST_F(SyncControllerIntegrationTest, PushPullAndTwoWayRunsEndIdleWithTheirStoredReports) {
    const fs::path root = scratch().path();
    SyncController& push = controllerFor("push");
    SyncController& pull = controllerFor("pull");
    SyncController& twoWay = controllerFor("twoWay");
    // Each side is given just what its direction has to move: a local file for push, a remote one
    // for pull, and one of each for two-way, which is why that run transfers two.
    testkit::writeFile(root / "push" / "up.txt", "pushed");
    testkit::uploadBytes(*providerFor("pull"), root, "down.txt", "pulled");
    testkit::writeFile(root / "twoWay" / "mine.txt", "mine");
    testkit::uploadBytes(*providerFor("twoWay"), root, "theirs.txt", "theirs");

    // The runs follow one another, each waited for before the next begins. The report shown in the
    // status must equal the one that was stored.
    for (SyncController* c : {&push, &pull, &twoWay}) {
        EXPECT_TRUE(testkit::waitFor(c->syncNow())) << c->pairingId();
        const SyncReport& report = idleReport(*c);
        EXPECT_EQ(report.status, SyncStatus::ok) << c->pairingId();
        ASSERT_EQ(store_.db().listReports(c->pairingId()).size(), 1u);
        EXPECT_EQ(store_.db().lastReport(c->pairingId())->toJsonText(), report.toJsonText());
    }
    EXPECT_EQ(idleReport(push).filesTransferred, 1);
    // The counts are not enough: the content is read back from the side that received the file.
    EXPECT_EQ(testkit::downloadBytes(*providerFor("push"), "up.txt"), "pushed");
    EXPECT_EQ(idleReport(pull).filesTransferred, 1);
    EXPECT_EQ(testkit::readFile(root / "pull" / "down.txt"), "pulled");
    EXPECT_EQ(idleReport(twoWay).filesTransferred, 2);
    EXPECT_EQ(testkit::readFile(root / "twoWay" / "theirs.txt"), "theirs");
    EXPECT_EQ(testkit::downloadBytes(*providerFor("twoWay"), "mine.txt"), "mine");
}

}  // namespace
}  // namespace wendlemark
