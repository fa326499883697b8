// The home sync actions with the real coordinator and controllers over a
// real application database; the runs are played by hand and the dialogs
// answer as the test tells them.
#include "services/sync/home_sync_actions.h"

#include <gtest/gtest.h>

#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_db_test_support.h"
#include "coordinator_test_support.h"
#include "data/failed_future.h"
#include "testing/manual_timers.h"
#include "testing/quiet_folder_watcher.h"
#include "testing/scripted_runner.h"
#include "util/errors.h"
#include "wait_for.h"

namespace wendlemark {
namespace {

using testkit::ScriptedRunner;
using testkit::settle;

// Dialogs that record what they were asked and answer as set.
class ScriptedDialogs final : public HomeDialogs {
public:
    // One question as it was asked; whether the screen was mounted is noted at that moment,
    // because it may change later.
    struct Attention {
        std::int64_t deleteCount;
        std::string pairingName;
        bool mounted;
    };

    QFuture<bool> showAttentionDialog(const ScreenContext& context, const SyncPlan& plan,
                                      const std::string& pairingName) override {
        // Recorded before the answer is chosen, so a question that ends in an error is counted
        // too.
        attention.push_back({plan.deleteCount(), pairingName, context.isMounted()});
        // The error takes precedence over the set answer and travels in the future rather than
        // being thrown from the call.
        if (attentionError)
            return failedFuture<bool>(std::make_exception_ptr(Exception(*attentionError)));
        return QtFuture::makeReadyFuture(approveDeletes);
    }
    QFuture<std::optional<bool>> showPreviewDialog(const ScreenContext& context,
                                                   const SyncPlan& plan) override {
        // Counts every operation of the plan, not just the deletions.
        previews.push_back(static_cast<std::int64_t>(plan.ops().size()));
        EXPECT_TRUE(context.isMounted());
        return QtFuture::makeReadyFuture(previewAnswer);
    }
    QFuture<void> openPairingDetail(const ScreenContext& context, const Pairing& pairing) override {
        opened.push_back(pairing.id);
        // A test that opens a page has to set the expected item beforehand, as it is null by
        // default.
        EXPECT_EQ(context.item(), expectedItem);
        // A new promise for each opening, started but not finished, so the page counts as open
        // until the test finishes it.
        page = std::make_shared<QPromise<void>>();
        page->start();
        return page->future();
    }

    bool approveDeletes = true;
    std::optional<std::string> attentionError;
    // True means run, false means close, and no value means that the dialog was dismissed.
    std::optional<bool> previewAnswer = true;
    QObject* expectedItem = nullptr;
    std::vector<Attention> attention;
    std::vector<std::int64_t> previews;
    std::vector<std::string> opened;
    // Null until a page has been opened.
    std::shared_ptr<QPromise<void>> page;
};

// Adds one upload after the deletions, so the number of operations differs from the delete count:
// 12 deletions make 13 operations. A test can thus tell which of the two a dialog was given.
SyncPlan planWithDeletes(int deletes) {
    std::vector<SyncOp> ops;
    for (int i = 0; i < deletes; ++i)
        ops.push_back(SyncOp{OpKind::deleteRemote, "old/" + std::to_string(i), 10, std::nullopt});
    ops.push_back(SyncOp{OpKind::upload, "new.txt", 10, std::nullopt});
    return SyncPlan(std::move(ops), 40);
}

// Wires the real path of a request: the actions ask the coordinator, which calls back into the
// pairing's controller, which starts a run on the scripted runner. Nothing moves past that point
// until the test plays the events. The status left in the controller is what decides whether a
// dialog is shown.
class HomeSyncActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db().insertPairing(test::makePairing("p1", "Docs"));
        db().insertPairing(test::makePairing("p2", "Photos"));
        SyncCoordinatorCallbacks callbacks;
        // The plain and the approved request differ only in the count passed on to the controller,
        // which the tests read back from the runner's request.
        callbacks.runSync = [this](const std::string& id) { return controller(id)->syncNow(); };
        callbacks.runSyncApproved = [this](const std::string& id, std::int64_t n) {
            return controller(id)->syncNow(n);
        };
        // An error reported by the coordinator fails the test at once, even where no expectation
        // looks for it.
        callbacks.onError = [](const std::string&, const std::string& message) {
            ADD_FAILURE() << message;
        };
        coordinator_ = std::make_unique<SyncCoordinator>(
            callbacks, gate_,
            SyncCoordinatorEnvironment{timers_->clock(), timers_,
                                       std::make_shared<testkit::QuietFolderWatcher>()});
        // Passes on the pairings stored at this moment, so they have to be inserted before this
        // call.
        coordinator_->apply(db().listPairings());
        HomeSyncActionsDeps deps;
        deps.coordinator = coordinator_.get();
        deps.controller = [this](const std::string& id) { return controller(id); };
        deps.dialogs = dialogs_;
        deps.nowMs = [] { return std::int64_t{1'700'000'000'000}; };
        actions_ = std::make_unique<HomeSyncActions>(deps);
    }

    AppDatabase& db() { return store_.db(); }

    // Creates the controller on first use and returns the same one afterwards. The coordinator,
    // the actions and the tests thereby share its status, and an attention left by one run is
    // still there for the next request.
    SyncController* controller(const std::string& id) {
        // A reference into the map, so the assignment below fills the entry itself. An entry seen
        // for the first time is null.
        auto& c = controllers_[id];
        if (!c) {
            ControllerDeps d;
            d.gate = gate_.get();
            // Reads the database on each lookup instead of keeping a copy of the pairing.
            d.findPairing = [this](const std::string& pairingId) -> std::optional<Pairing> {
                for (Pairing& p : db().listPairings()) {
                    if (p.id == pairingId)
                        return p;
                }
                return std::nullopt;
            };
            // Resolves at once for any pairing, so a run is not held up or refused for want of a
            // spec.
            d.resolveSpec = [](const std::string&) {
                ProviderSpec spec;
                spec.settings = {{"baseUrl", "http://127.0.0.1:1/dav/"}};
                return QtFuture::makeReadyFuture(std::optional<ProviderSpec>(spec));
            };
            d.runner = &runner_;
            d.database = &db();
            d.indexDbPath = "/data/sync_index.db";
            c = std::make_unique<SyncController>(id, d);
        }
        return c.get();
    }
    Pairing pairing(const std::string& id) {
        for (Pairing& p : db().listPairings()) {
            if (p.id == id)
                return p;
        }
        // A wrong id in a test ends in an error instead of an empty pairing.
        throw StateError("no pairing " + id);
    }
    bool isAttention(const std::string& id) {
        return kindOf(controller(id)->status()) == PairingStatusKind::attention;
    }
    // The count is the total since the start of the test, not the number of new runs.
    void waitForRun(std::size_t count) {
        ASSERT_TRUE(testkit::waitUntil([&] { return runner_.calls.size() >= count; }));
    }
    // Plays a full run, from the scan to the stop for attention, and ends it. The given number is
    // the delete count that the dialog will see.
    void stopAtTheGuard(int deletes) {
        runner_.play(ScanStarted{}).play(PlanReady{planWithDeletes(deletes)});
        runner_.play(NeedsAttention{planWithDeletes(deletes)}).end();
    }
    // Takes the pairing from the latest request, so it ends whichever run was started last; there
    // must have been one.
    void complete() {
        runner_
            .play(CycleCompleted{test::makeReport(runner_.last().request.pairing.pairingId, 1, "")})
            .end();
    }

    // Members are destroyed in reverse order, and this order relies on it: the actions go before
    // the coordinator they point to, the coordinator before the controllers its callbacks reach,
    // and the controllers before the runner, the gate and the database, which they hold as plain
    // pointers.
    test::TempAppDatabase store_;
    std::shared_ptr<SyncAdmissionGate> gate_ = std::make_shared<SyncAdmissionGate>();
    std::shared_ptr<testkit::ManualTimers> timers_ = std::make_shared<testkit::ManualTimers>();
    ScriptedRunner runner_;
    std::map<std::string, std::unique_ptr<SyncController>> controllers_;
    std::unique_ptr<SyncCoordinator> coordinator_;
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<HomeSyncActions> actions_;
    QObject screen_;
};

TEST_F(HomeSyncActionsTest, AStopAtTheGuardAsksOnceAndAnApprovalMakesOneRequestWithTheCount) {
    QFuture<void> action = actions_->sync(ScreenContext(&screen_), pairing("p1"));
    waitForRun(1);
    // The first request carries no approval, which is why the run can stop at the guard.
    EXPECT_EQ(runner_.last().request.approvedDeleteCount, std::nullopt);
    stopAtTheGuard(12);
    // The dialog approves by default, so a second run follows without anything more from the test.
    waitForRun(2);
    ASSERT_EQ(dialogs_->attention.size(), 1u);
    EXPECT_EQ(dialogs_->attention[0].deleteCount, 12);
    EXPECT_EQ(dialogs_->attention[0].pairingName, "Docs");
    EXPECT_EQ(runner_.last().request.approvedDeleteCount, std::optional<std::int64_t>(12));
    EXPECT_FALSE(runner_.last().request.previewOnly);
    // The plan grew meanwhile: the second stop at the guard asks nothing more.
    stopAtTheGuard(13);
    // The action ends although the pairing needs attention again: 12 deletions were approved, 13
    // are now planned, and one action asks at most once.
    testkit::waitFor(action, 5000);
    settle();
    EXPECT_EQ(dialogs_->attention.size(), 1u);
    EXPECT_EQ(runner_.calls.size(), 2u);
    EXPECT_TRUE(isAttention("p1"));
}

TEST_F(HomeSyncActionsTest, ADeclinedOrFailedConfirmationMakesNoRequestAndKeepsTheAttention) {
    dialogs_->approveDeletes = false;
    QFuture<void> declined = actions_->sync(ScreenContext(&screen_), pairing("p1"));
    waitForRun(1);
    stopAtTheGuard(12);
    testkit::waitFor(declined, 5000);

    // Overrides the answer from here on, so the second confirmation fails instead of being
    // declined.
    dialogs_->attentionError = "the sheet broke";
    QFuture<void> failed = actions_->sync(ScreenContext(&screen_), pairing("p1"));
    waitForRun(2);
    stopAtTheGuard(12);
    try {
        testkit::waitFor(failed, 5000);
        ADD_FAILURE() << "the dialog's error must reach the caller";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Exception: the sheet broke");
    }
    settle();
    EXPECT_EQ(dialogs_->attention.size(), 2u);
    // One run for each action and none beyond: neither a refusal nor an error counts as an
    // approval.
    EXPECT_EQ(runner_.calls.size(), 2u);
    EXPECT_TRUE(isAttention("p1"));
}

TEST_F(HomeSyncActionsTest, NothingIsShownWhileTheGateIsHeldOrOnceTheScreenIsGone) {
    {
        // The inner scope ends the hold, so that the second half of the test can start a run. Both
        // actions still complete while it is held; they just have nothing to do.
        SyncAdmissionGate::Hold hold = gate_->suspend();
        testkit::waitFor(actions_->sync(ScreenContext(&screen_), pairing("p1")), 5000);
        testkit::waitFor(actions_->preview(ScreenContext(&screen_), pairing("p1")), 5000);
        EXPECT_TRUE(runner_.calls.empty());
    }
    // A separate item is used because the fixture's screen cannot be destroyed in the middle of a
    // test.
    auto item = std::make_unique<QObject>();
    QFuture<void> action = actions_->sync(ScreenContext(item.get()), pairing("p1"));
    waitForRun(1);
    // Destroyed while the run is under way and before it stops, so the context is no longer
    // mounted when the question would be asked.
    item.reset();
    stopAtTheGuard(12);
    testkit::waitFor(action, 5000);
    EXPECT_TRUE(dialogs_->attention.empty());
    EXPECT_TRUE(isAttention("p1"));
    EXPECT_EQ(runner_.calls.size(), 1u) << "the request itself was not cancelled";
}

TEST_F(HomeSyncActionsTest, AnOlderAttentionIsNotOfferedForARequestThatRanNothing) {
    // Declining leaves p1 with an attention status, the old one that must not be offered again
    // below.
    dialogs_->approveDeletes = false;
    QFuture<void> first = actions_->sync(ScreenContext(&screen_), pairing("p1"));
    waitForRun(1);
    stopAtTheGuard(12);
    testkit::waitFor(first, 5000);
    ASSERT_EQ(dialogs_->attention.size(), 1u);

    // p1's request waits behind p2's run; an import takes hold meanwhile, so
    // at its turn the controller runs nothing and the status is the old one.
    QFuture<void> other = actions_->sync(ScreenContext(&screen_), pairing("p2"));
    waitForRun(2);
    QFuture<void> again = actions_->sync(ScreenContext(&screen_), pairing("p1"));
    // The hold comes after the request was accepted; taken earlier, it would be turned away at
    // once and the case of a waiting request would not be reached.
    SyncAdmissionGate::Hold hold = gate_->suspend();
    complete();
    testkit::waitFor(other, 5000);
    testkit::waitFor(again, 5000);
    // Call 1 was p1's first run and call 2 was p2's. The waiting request added none, so the single
    // dialog is still the one from the first action.
    EXPECT_EQ(runner_.calls.size(), 2u);
    EXPECT_TRUE(isAttention("p1"));
    EXPECT_EQ(dialogs_->attention.size(), 1u);
}

TEST_F(HomeSyncActionsTest, APreviewWhileThePairingRunsShowsNothing) {
    QFuture<void> sync = actions_->sync(ScreenContext(&screen_), pairing("p1"));
    waitForRun(1);
    // The preview completes while the sync is still open, so it neither waits for that run nor
    // starts one of its own.
    testkit::waitFor(actions_->preview(ScreenContext(&screen_), pairing("p1")), 5000);
    EXPECT_TRUE(dialogs_->previews.empty());
    EXPECT_EQ(runner_.calls.size(), 1u);
    complete();
    testkit::waitFor(sync, 5000);
}

TEST_F(HomeSyncActionsTest, OnlyChoosingToRunFromThePreviewMakesOneRequestWithoutACount) {
    // Dismissing the dialog must count the same as closing it: only an explicit true leads to a
    // request.
    const struct {
        std::optional<bool> answer;
        std::size_t requests;
    } cases[] = {{true, 1}, {false, 0}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? (*c.answer ? "run" : "close") : "dismissed");
        dialogs_->previewAnswer = c.answer;
        // The runner and the dialogs are kept across the cases, so each case measures from the
        // counts it finds.
        const std::size_t before = runner_.calls.size();
        const std::size_t asked = dialogs_->previews.size();
        QFuture<void> action = actions_->preview(ScreenContext(&screen_), pairing("p1"));
        waitForRun(before + 1);
        EXPECT_TRUE(runner_.last().request.previewOnly);
        // A preview run ends after its plan, without a completed cycle or a stop at the guard.
        runner_.play(ScanStarted{}).play(PlanReady{planWithDeletes(12)}).end();
        if (c.requests == 1) {
            waitForRun(before + 2);
            // The run that follows is an ordinary one and carries no approval: having seen the
            // plan in the preview does not approve its deletions.
            EXPECT_FALSE(runner_.last().request.previewOnly);
            EXPECT_EQ(runner_.last().request.approvedDeleteCount, std::nullopt);
            // A stop at the guard of the run that follows asks nothing.
            stopAtTheGuard(12);
        }
        testkit::waitFor(action, 5000);
        // Gives a request made too late the chance to show up before the counts are compared.
        settle();
        EXPECT_EQ(dialogs_->previews.size(), asked + 1);
        // 12 deletions and 1 upload.
        EXPECT_EQ(dialogs_->previews.back(), 13);
        // Choosing to run takes the total from 0 to 2, the preview and its sync; closing makes it
        // 3 and dismissing makes it 4.
        EXPECT_EQ(runner_.calls.size(), before + 1 + c.requests);
    }
    EXPECT_TRUE(dialogs_->attention.empty());
}

TEST_F(HomeSyncActionsTest, OpenCompletesWhenThePageIsClosed) {
    dialogs_->expectedItem = &screen_;
    QFuture<void> action = actions_->open(ScreenContext(&screen_), pairing("p2"));
    // Checked without waiting: the page is opened within the call itself.
    EXPECT_EQ(dialogs_->opened, std::vector<std::string>{"p2"});
    settle();
    // An open page keeps the action pending even after other work has settled; finishing the
    // promise stands for closing the page.
    EXPECT_FALSE(action.isFinished());
    dialogs_->page->finish();
    testkit::waitFor(action, 5000);
}

}  // namespace
}  // namespace wendlemark
