// The home sync actions and the provider workers as the application state
// wires them: the root's coordinator, controllers, gate and registry, with a
// scripted runner over a real application database.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app_state_fixture.h"
#include "data/conflict_row.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using testkit::waitFor;
using testkit::waitUntil;

// Says yes to every question, so a stop at the guard leads on to an approved request without
// further input.
class ApprovingDialogs final : public HomeDialogs {
public:
    QFuture<bool> showAttentionDialog(const ScreenContext&, const SyncPlan& plan,
                                      const std::string&) override {
        // Keeps the number the user would be shown, to be compared with the number the request
        // then carries.
        asked.push_back(plan.deleteCount());
        return QtFuture::makeReadyFuture(true);
    }
    QFuture<std::optional<bool>> showPreviewDialog(const ScreenContext&, const SyncPlan&) override {
        return QtFuture::makeReadyFuture(std::optional<bool>(true));
    }
    QFuture<void> openPairingDetail(const ScreenContext&, const Pairing&) override {
        return QtFuture::makeReadyFuture();
    }

    std::vector<std::int64_t> asked;
};

// Holds nothing but remote deletions, so the plan's delete count equals the argument.
SyncPlan planWithDeletes(int deletes) {
    std::vector<SyncOp> ops;
    for (int i = 0; i < deletes; ++i)
        ops.push_back(SyncOp{OpKind::deleteRemote, "old/" + std::to_string(i), 10, std::nullopt});
    return SyncPlan(std::move(ops), 0);
}

class HomeActionsWiringTest : public testkit::AppStateFixture {
protected:
    // Plays a whole run that ends in a request for attention. The runner must have been called
    // first, so tests wait for its call count before using this.
    void stopAtTheGuard(int deletes) {
        runner_.play(ScanStarted{}).play(PlanReady{planWithDeletes(deletes)});
        runner_.play(NeedsAttention{planWithDeletes(deletes)}).end();
    }
    void complete(const std::string& pairingId) {
        SyncReport report;
        report.pairingId = pairingId;
        report.startedAtMs = kStartMs;
        report.status = SyncStatus::ok;
        runner_.play(CycleCompleted{report}).end();
    }
    bool isAttention(const std::string& id) {
        return std::holds_alternative<StatusAttention>(
            state().controllers().controller(id).status());
    }

    // Stands for the screen the actions were started from. It lives as long as the fixture, so the
    // contexts made from it stay mounted.
    QObject screen_;
};

TEST_F(HomeActionsWiringTest, TheRootsActionsFollowAStopAtTheGuardWithTheirDialogs) {
    storeAccount("acc");
    const Pairing pairing = storePairing("p");
    // The stand-in keeps the files: no second request.
    QFuture<void> kept = state().homeSyncActions().sync(ScreenContext(&screen_), pairing);
    // The request reaches the runner asynchronously; events may be played only once the run
    // exists.
    ASSERT_TRUE(waitUntil([&] { return runner_.calls.size() == 1; }));
    stopAtTheGuard(12);
    waitFor(kept);
    EXPECT_EQ(runner_.calls.size(), 1u);
    EXPECT_TRUE(isAttention("p"));

    // Dialogs given to the root answer instead.
    auto dialogs = std::make_shared<ApprovingDialogs>();
    // Hands over the same runner, timers and watcher as before, so the new root is driven by the
    // same script and the runner's call count carries on.
    AppStateOptions options;
    options.runner = &runner_;
    options.timers = timers_;
    options.folderWatcher = folderWatcher_;
    options.homeDialogs = dialogs;
    // The old root goes first, so that two of them never work on the same database and keychain at
    // once. The stored account and pairing stay in the database for the new one.
    state_.reset();
    state_ = std::make_unique<AppState>(
        db(), keychain_, indexPath_, (dir_.path() / "known_hosts").string(), notifications_,
        timers_->clock(),
        [] {
            return QtFuture::makeReadyFuture(PackageInfo{"2.0.1", "15"});
        },
        std::move(options));
    QFuture<void> approved = state().homeSyncActions().sync(ScreenContext(&screen_), pairing);
    ASSERT_TRUE(waitUntil([&] { return runner_.calls.size() == 2; }));
    stopAtTheGuard(12);
    // Call 1 was the run whose files were kept, call 2 is the new run stopped at the guard, and
    // call 3 is the request made after the approval, carrying the approved 12.
    ASSERT_TRUE(waitUntil([&] { return runner_.calls.size() == 3; }));
    EXPECT_EQ(dialogs->asked, std::vector<std::int64_t>{12});
    EXPECT_EQ(runner_.last().request.approvedDeleteCount, std::optional<std::int64_t>(12));
    // The approved run has to be ended by hand, or the wait for the action would not return.
    complete("p");
    waitFor(approved);
}

TEST_F(HomeActionsWiringTest, AResolutionWaitsForThePairingsRunAndHoldsItsRequestsMeanwhile) {
    storeAccount("acc");
    const Pairing pairing = storePairing("p");
    fs::create_directories(pairing.localPath);
    // This run is left open on purpose, so that the resolution finds the pairing busy.
    QFuture<SyncAdmissionResult> run = state().coordinator().syncPairing("p", SyncTrigger::manual);
    ASSERT_TRUE(waitUntil([&] { return runner_.calls.size() == 1; }));

    const std::optional<ProviderSpec> spec = waitFor(state().remoteSpecForPairing("p"));
    ASSERT_TRUE(spec);
    // keepBoth touches no file and no server: only the order is watched.
    QFuture<ConflictResolutionResult> resolution = state().providerWorkers().runConflictResolution(
        {"p",
         *spec,
         pairing.localPath,
         {{1, ConflictResolution::keepBoth}},
         {ConflictRow{1, "a.txt", "a (conflict).txt"}},
         state().indexDbPath()});
    // The suspension is in place as soon as the call returns, although the resolution itself still
    // waits. A request for the same pairing is therefore turned away instead of queued.
    EXPECT_TRUE(state().gate().isSuspendedFor("p"));
    EXPECT_EQ(waitFor(state().coordinator().syncPairing("p", SyncTrigger::manual)),
              SyncAdmissionResult::unavailable);
    // The condition is never met, so this spends its full time and gives a resolution that does
    // not wait the chance to finish too early.
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(resolution.isFinished()) << "the run under way comes first";

    // Ending the run is what lets the resolution start.
    complete("p");
    waitFor(run);
    const ConflictResolutionResult result = waitFor(resolution);
    EXPECT_EQ(result.resolved,
              (std::map<std::int64_t, ConflictResolution>{{1, ConflictResolution::keepBoth}}));
    EXPECT_FALSE(state().gate().isSuspendedFor("p"));
    // Still the first run only: the request refused during the suspension was not made up for
    // afterwards.
    EXPECT_EQ(runner_.calls.size(), 1u);
}

}  // namespace
}  // namespace wendlemark
