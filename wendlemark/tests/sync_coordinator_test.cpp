/*
 * Drives SyncCoordinator with hand-advanced timers and scripted runs, so a test decides when an
 * interval falls due and when a run ends. The usual path is to apply a list of pairings, request a
 * sync or advance the clock, let settle() carry the pending work to the callbacks, and then answer
 * the recorded run by its index. Checks read the request futures, the calls and errors kept in
 * `runs`, the pending timer count and the published schedule revisions. The order matters: run
 * indices follow the order in which runs started, and a request behind an unanswered run does not
 * start.
 */
#include "services/sync/sync_coordinator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coordinator_test_support.h"
#include "testing/manual_timers.h"
#include "testing/quiet_folder_watcher.h"
#include "util/errors.h"
#include "wait_for.h"

namespace wendlemark {
namespace {

using testkit::intervalPairing;
using testkit::manualPairing;
using testkit::paused;
using testkit::settle;

// Pairing intervals are given in minutes while the timers and ScheduleRuntime work in
// milliseconds, so an interval of 15 is compared as 15 * 60000 = 900000.
constexpr std::int64_t kMinute = 60000;

class SyncCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override { make(); }

    // Can be called again within a test: the new coordinator is built first and the assignment
    // then destroys the old one. The timers and the gate are shared by both, and `revisions` is
    // not cleared.
    void make() {
        coordinator = std::make_unique<SyncCoordinator>(
            runs.callbacks(), gate,
            SyncCoordinatorEnvironment{timers->clock(), timers,
                                       std::make_shared<testkit::QuietFolderWatcher>()});
        // Keeps the revision numbers in order of arrival, so tests can check both their values and
        // how many were published. A test that builds its own coordinator does not get this
        // connection.
        QObject::connect(coordinator.get(), &SyncCoordinator::scheduleRuntimeChanged,
                         [this](quint64 revision) { revisions.push_back(revision); });
    }

    // An empty optional means the pairing has no entry in the schedule at all, which is how a
    // manual, paused or unarmable pairing shows up.
    std::optional<ScheduleRuntime> runtimeOf(const std::string& id) const {
        const auto all = coordinator->scheduleRuntime();
        const auto it = all.find(id);
        return it == all.end() ? std::nullopt : std::optional(it->second);
    }

    // A request that failed surfaces here as a thrown exception, so callers expecting a failure
    // wrap this call in a try block.
    static SyncAdmissionResult resultOf(QFuture<SyncAdmissionResult> f) {
        return testkit::waitFor(f, 5000);
    }

    // The timers, the gate and the runs are declared ahead of the coordinator. Members are
    // destroyed in reverse order, so these three outlive it at teardown.
    std::shared_ptr<testkit::ManualTimers> timers = std::make_shared<testkit::ManualTimers>();
    std::shared_ptr<SyncAdmissionGate> gate = std::make_shared<SyncAdmissionGate>();
    testkit::ScriptedRuns runs;
    std::unique_ptr<SyncCoordinator> coordinator;
    std::vector<quint64> revisions;
};

TEST_F(SyncCoordinatorTest, ACoordinatorWithoutItsRunCallbacksOrFolderWatcherIsRefused) {
    struct Row {
        const char* missing;
        std::function<void(SyncCoordinatorCallbacks&, SyncCoordinatorEnvironment&)> drop;
    };
    // Each row removes one dependency, and its label doubles as the argument name the thrown
    // ArgumentError must carry.
    const std::vector<Row> rows = {
        {"runSync", [](auto& c, auto&) { c.runSync = nullptr; }},
        {"runSyncApproved", [](auto& c, auto&) { c.runSyncApproved = nullptr; }},
        {"onError", [](auto& c, auto&) { c.onError = nullptr; }},
        {"folderWatcher", [](auto&, auto& e) { e.folderWatcher = nullptr; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.missing);
        SyncCoordinatorCallbacks callbacks = runs.callbacks();
        SyncCoordinatorEnvironment environment{timers->clock(), timers,
                                               std::make_shared<testkit::QuietFolderWatcher>()};
        // The drop is applied to a freshly built, complete set, so exactly one thing is missing
        // per row and the error can be tied to it.
        row.drop(callbacks, environment);
        try {
            SyncCoordinator refused(callbacks, gate, environment);
            ADD_FAILURE() << "made";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.name(), row.missing);
        }
    }
}

TEST_F(SyncCoordinatorTest, AnIntervalIsArmedFromNowAndReArmedBeforeItsRequest) {
    const std::int64_t t0 = timers->nowMs();
    coordinator->apply({intervalPairing("a", 15)});
    EXPECT_EQ(runtimeOf("a"), (ScheduleRuntime{t0 + 15 * kMinute, false}));
    // Arming one interval publishes one revision, and numbering starts at 1.
    EXPECT_EQ(revisions, std::vector<quint64>{1});

    // Starts as false, so the check below also fails if the signal never arrives. Inside the slot,
    // a finished whenIdle() shows that no request had been admitted at the moment of publishing.
    bool idleWhenPublished = false;
    QObject::connect(coordinator.get(), &SyncCoordinator::scheduleRuntimeChanged,
                     [&] { idleWhenPublished = coordinator->whenIdle().isFinished(); });
    timers->advanceBy(15 * kMinute);
    // Checked before settle(): the re-arming has to happen while the timer fires, not in later
    // queued work. The firing at t0 + 15 minutes sets the next one to t0 + 30.
    EXPECT_EQ(revisions, (std::vector<quint64>{1, 2}));
    EXPECT_TRUE(idleWhenPublished) << "the new runtime must be published before the request";
    EXPECT_EQ(runtimeOf("a"), (ScheduleRuntime{t0 + 30 * kMinute, false}));
    settle();
    ASSERT_EQ(runs.calledIds(), std::vector<std::string>{"a"});
    // A scheduled run carries no approved delete count; a count is present when the caller passed
    // one, as the manual test with 12 does.
    EXPECT_EQ(runs.calls[0].approvedDeleteCount, std::nullopt);
}

TEST_F(SyncCoordinatorTest, ARunLongerThanItsIntervalAdmitsTheSecondFiringAndDropsTheThird) {
    coordinator->apply({intervalPairing("a", 15)});
    timers->advanceBy(15 * kMinute);
    // Lets the first run start before time moves on, so the following firings meet a run in
    // progress.
    settle();
    ASSERT_EQ(runs.calls.size(), 1u);
    timers->advanceBy(15 * kMinute);  // admitted behind the running one
    timers->advanceBy(15 * kMinute);  // over the allowance: dropped
    runs.answer(0);
    settle();
    ASSERT_EQ(runs.calls.size(), 2u);
    runs.answer(1);
    settle();
    // The firings came at minutes 15, 30 and 45. The first ran, the second waited behind it and
    // the third was lost for good, so answering both runs does not bring up a third.
    EXPECT_EQ(runs.calls.size(), 2u);
    EXPECT_TRUE(coordinator->whenIdle().isFinished());

    // Minute 60: the interval kept re-arming itself while its requests were waiting or dropped, so
    // one more step is enough for another run.
    timers->advanceBy(15 * kMinute);
    settle();
    EXPECT_EQ(runs.calls.size(), 3u) << "the allowance is free again";
    EXPECT_TRUE(runs.errors.empty());
}

TEST_F(SyncCoordinatorTest, TheBackgroundAllowanceIsOneWhileAManualRequestIsOutstanding) {
    coordinator->apply({manualPairing("a"), manualPairing("b")});
    const auto background = [&](const std::string& id) {
        return coordinator->syncPairing(id, SyncTrigger::background);
    };
    // A refusal must be visible at once, without running the event loop. isFinished() is tested
    // first because result() would block on a future that is still waiting for its turn.
    const auto refused = [](QFuture<SyncAdmissionResult> f) {
        return f.isFinished() && f.result() == SyncAdmissionResult::unavailable;
    };

    // Without a manual request: two wait, the third is refused.
    EXPECT_FALSE(refused(background("a")));
    EXPECT_FALSE(refused(background("a")));
    EXPECT_TRUE(refused(background("a")));

    // With one: a single background request of "b" is admitted.
    auto manual = coordinator->syncPairing("b");
    EXPECT_FALSE(manual.isFinished());
    // "a" was allowed two background requests, but with the manual request of "b" outstanding the
    // limit for "b" falls to one, so its second is refused.
    EXPECT_FALSE(refused(background("b")));
    EXPECT_TRUE(refused(background("b")));
    EXPECT_FALSE(manual.isFinished());

    runs.answerAtOnce = true;
    testkit::waitUntil([&] { return !runs.calls.empty(); });
    runs.answer(0);
    EXPECT_EQ(resultOf(manual), SyncAdmissionResult::completed);
    testkit::waitFor(coordinator->whenIdle(), 5000);
    // Six requests were made and two refused, which leaves four runs. Refused requests must not
    // reach the run callbacks.
    EXPECT_EQ(runs.calledIds(), (std::vector<std::string>{"a", "a", "b", "b"}));
}

TEST_F(SyncCoordinatorTest, ManualRequestsOfTwoPairingsRunOneAfterTheOther) {
    coordinator->apply({manualPairing("a"), manualPairing("b")});
    auto a = coordinator->syncPairing("a");
    // The delete count of 12 has to stay with its request while that request waits behind "a"; it
    // is checked on the second recorded call.
    auto b = coordinator->syncPairing("b", SyncTrigger::manual, 12);
    settle();
    ASSERT_EQ(runs.calledIds(), std::vector<std::string>{"a"});
    EXPECT_FALSE(a.isFinished());
    runs.answer(0);
    EXPECT_EQ(resultOf(a), SyncAdmissionResult::completed);
    settle();
    ASSERT_EQ(runs.calledIds(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(runs.calls[1].approvedDeleteCount, 12);
    runs.answer(1, false);  // the controller refused: still the request's turn
    EXPECT_EQ(resultOf(b), SyncAdmissionResult::completed);
}

TEST_F(SyncCoordinatorTest, AFailingRunFailsOnlyItsRequest) {
    struct Case {
        const char* name;
        std::function<void(testkit::ScriptedRuns&)> failFirst;
        std::string text;
    };
    // Two ways for a run to end without a value: its future holds an exception, or its promise is
    // destroyed unanswered, which cancels the future. Both must reach the caller as an exception
    // with the given text.
    const std::vector<Case> cases = {
        {"failed future", [](auto& r) { r.fail(0, StateError("boom")); }, "Bad state: boom"},
        {"dropped promise", [](auto& r) { r.drop(0); }, "Cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the recorded calls and errors so that indices start at 0 again. make() follows so
        // that the new coordinator takes its callbacks from the reset object and carries over no
        // requests from the previous case.
        runs = {};
        make();
        coordinator->apply({manualPairing("a"), manualPairing("b")});
        auto a = coordinator->syncPairing("a");
        auto b = coordinator->syncPairing("b");
        settle();
        c.failFirst(runs);
        try {
            (void)resultOf(a);
            ADD_FAILURE() << "the request did not fail";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.text);
        }
        // "b" was queued behind the failed run, so this shows that a failure does not break the
        // chain.
        settle();
        ASSERT_EQ(runs.calls.size(), 2u) << "the next request must still run";
        runs.answer(1);
        EXPECT_EQ(resultOf(b), SyncAdmissionResult::completed);
        EXPECT_TRUE(runs.errors.empty()) << "a manual caller gets the error itself";
    }
}

TEST_F(SyncCoordinatorTest, AScheduledRequestReportsItsFailureAndACallbackThatThrowsFailsToo) {
    SyncCoordinatorCallbacks callbacks = runs.callbacks();
    // Throws directly instead of returning a failed future. The coordinator has to treat both
    // alike. The other callbacks stay the recording ones, so errors still land in `runs.errors`.
    callbacks.runSync = [](const std::string& id) -> QFuture<bool> {
        throw Exception("cannot start " + id);
    };
    coordinator = std::make_unique<SyncCoordinator>(
        callbacks, gate,
        SyncCoordinatorEnvironment{timers->clock(), timers,
                                   std::make_shared<testkit::QuietFolderWatcher>()});
    coordinator->apply({intervalPairing("a", 1), manualPairing("b")});
    EXPECT_THROW(testkit::waitFor(coordinator->syncPairing("b")), Exception);
    timers->advanceBy(kMinute);
    testkit::waitFor(coordinator->whenIdle(), 5000);
    // Two requests failed but one error is reported. The manual request of "b" delivered its
    // exception through its own future, while the scheduled one of "a" has no caller holding a
    // future and goes to onError.
    ASSERT_EQ(runs.errors.size(), 1u);
    EXPECT_EQ(runs.errors[0].first, "a");
    EXPECT_EQ(runs.errors[0].second, "Exception: cannot start a");
}

TEST_F(SyncCoordinatorTest, SyncAllRunsEveryKnownPairingInListOrderAndFailsWithTheFirstFailure) {
    // "c" stands first so that list order differs from alphabetical order, and "p" is paused so
    // that it must be skipped.
    coordinator->apply({manualPairing("c"), paused(manualPairing("p")), intervalPairing("a", 30),
                        manualPairing("b")});
    auto all = coordinator->syncAll();
    settle();
    ASSERT_EQ(runs.calledIds(), std::vector<std::string>{"c"});
    runs.answer(0);
    settle();
    // Index 1 is the run of "a". Its failure must not stop "b", which becomes index 2.
    runs.fail(1, Exception("first"));
    settle();
    EXPECT_FALSE(all.isFinished()) << "syncAll waits for every request";
    runs.fail(2, Exception("second"));
    EXPECT_EQ(runs.calledIds(), (std::vector<std::string>{"c", "a", "b"}));
    try {
        testkit::waitFor(all, 5000);
        ADD_FAILURE() << "syncAll did not fail";
    } catch (const Exception& error) {
        // Both "a" and "b" failed; the error that comes first in the order of the runs is the one
        // kept.
        EXPECT_EQ(error.message(), "first");
    }

    runs.answerAtOnce = true;
    EXPECT_NO_THROW(testkit::waitFor(coordinator->syncAll(SyncTrigger::background), 5000));
    // Three runs from the first round and three from the second; the paused pairing adds none to
    // either.
    EXPECT_EQ(runs.calls.size(), 6u);
}

TEST_F(SyncCoordinatorTest, ReApplyingTheSameListPublishesNothingAndPausingRemovesTheRuntime) {
    const std::vector<Pairing> list = {intervalPairing("a", 15), intervalPairing("b", 60),
                                       manualPairing("m")};
    coordinator->apply(list);
    // Two revisions for three pairings: one for each interval armed, none for the manual pairing.
    EXPECT_EQ(revisions.size(), 2u);
    EXPECT_EQ(timers->pendingCount(), 2u);
    const auto before = coordinator->scheduleRuntime();

    coordinator->apply(list);
    std::vector<Pairing> renamed = list;
    renamed[0].name = "Renamed";
    // Name and direction play no part in the schedule, so changing them must leave the deadlines
    // and timers as they were. Restarting the interval on such an edit would postpone the next
    // run.
    renamed[0].direction = "pull";
    coordinator->apply(renamed);
    EXPECT_EQ(revisions.size(), 2u);
    EXPECT_EQ(timers->pendingCount(), 2u);
    EXPECT_EQ(coordinator->scheduleRuntime(), before);

    std::vector<Pairing> pausedA = renamed;
    pausedA[0].paused = true;
    coordinator->apply(pausedA);
    // Pausing "a" publishes one revision for its removal and cancels its timer, while the timer of
    // "b" stays.
    EXPECT_EQ(revisions, (std::vector<quint64>{1, 2, 3}));
    EXPECT_EQ(runtimeOf("a"), std::nullopt);
    EXPECT_EQ(timers->pendingCount(), 1u);

    std::vector<Pairing> longerB = pausedA;
    longerB[1].intervalMinutes = 90;
    // Moves the clock so that the two possible results differ: "b" must now be due 90 minutes from
    // this moment, 91 after the first apply, not 90 after it.
    timers->advanceBy(kMinute);
    coordinator->apply(longerB);
    EXPECT_EQ(revisions.size(), 5u) << "dropped, then armed again";
    EXPECT_EQ(runtimeOf("b"), (ScheduleRuntime{timers->nowMs() + 90 * kMinute, false}));

    coordinator->apply({});
    EXPECT_TRUE(coordinator->scheduleRuntime().empty());
    EXPECT_EQ(timers->pendingCount(), 0u);
}

TEST_F(SyncCoordinatorTest, APairingPausedOrRemovedBeforeItsTurnIsUnavailable) {
    coordinator->apply({manualPairing("a"), manualPairing("b"), manualPairing("c")});
    auto a = coordinator->syncPairing("a");
    auto b = coordinator->syncPairing("b");
    auto c = coordinator->syncPairing("c");
    settle();
    // "b" is paused and "c" removed while both wait behind the running "a". The pairing is looked
    // up again when its turn comes, so being admitted earlier is not enough to run.
    coordinator->apply({manualPairing("a"), paused(manualPairing("b"))});
    runs.answer(0);
    EXPECT_EQ(resultOf(b), SyncAdmissionResult::unavailable);
    EXPECT_EQ(resultOf(c), SyncAdmissionResult::unavailable);
    EXPECT_EQ(runs.calledIds(), std::vector<std::string>{"a"});
    // The same answer is given straight to new requests for a paused or an unknown pairing.
    EXPECT_EQ(resultOf(coordinator->syncPairing("b")), SyncAdmissionResult::unavailable);
    EXPECT_EQ(resultOf(coordinator->syncPairing("unknown")), SyncAdmissionResult::unavailable);
}

TEST_F(SyncCoordinatorTest, ARequestAdmittedBeforeASuspensionStillGetsItsTurn) {
    coordinator->apply({manualPairing("a"), manualPairing("b"), intervalPairing("i", 5)});
    auto a = coordinator->syncPairing("a");
    auto b = coordinator->syncPairing("b");
    settle();
    {
        // The suspension lasts as long as `hold` is in scope, so the end of the block lifts it for
        // the steps that follow.
        auto hold = gate->suspend();
        EXPECT_EQ(resultOf(coordinator->syncPairing("a")), SyncAdmissionResult::unavailable);
        timers->advanceBy(5 * kMinute);  // a scheduled firing is dropped
        // "b" was admitted before the suspension, so finishing "a" must still start it. The gate
        // is applied when a request is admitted, not when its turn comes.
        runs.answer(0);
        settle();
        // "i" is absent here although its 5 minutes have passed, which shows that its firing was
        // not kept for later.
        ASSERT_EQ(runs.calledIds(), (std::vector<std::string>{"a", "b"}));
        runs.answer(1, false);  // the controller refuses because of the gate
        EXPECT_EQ(resultOf(b), SyncAdmissionResult::completed);
    }
    // A pairing's own hold: its requests are answered as a held gate answers them.
    auto pairingHold = gate->suspendPairing("a");
    EXPECT_EQ(resultOf(coordinator->syncPairing("a")), SyncAdmissionResult::unavailable);
    // The hold on "a" must not affect other pairings, so this request runs normally.
    auto b2 = coordinator->syncPairing("b");
    settle();
    ASSERT_EQ(runs.calledIds(), (std::vector<std::string>{"a", "b", "b"}));
    runs.answer(2);
    EXPECT_EQ(resultOf(b2), SyncAdmissionResult::completed);
}

TEST_F(SyncCoordinatorTest, WhenIdleWaitsOnlyForRequestsAdmittedBeforeTheCall) {
    coordinator->apply({manualPairing("a"), manualPairing("b")});
    EXPECT_TRUE(coordinator->whenIdle().isFinished());
    (void)coordinator->syncPairing("a");
    // Taken between the two requests on purpose: the future covers "a", which was admitted before
    // it, but not "b".
    auto idle = coordinator->whenIdle();
    auto b = coordinator->syncPairing("b");
    settle();
    EXPECT_FALSE(idle.isFinished());
    runs.answer(0);
    testkit::waitFor(idle, 5000);
    settle();
    // Settling first gives "b" the chance to start, so it is unfinished because its run is
    // unanswered and not because it never began.
    EXPECT_FALSE(b.isFinished()) << "b was admitted after the call";
    ASSERT_EQ(runs.calls.size(), 2u);
    runs.answer(1);
    testkit::waitFor(coordinator->whenIdle(), 5000);
}

TEST_F(SyncCoordinatorTest, TheBackgroundCompletionRunsBeforeTheNextRequestAndItsFailureIsIgnored) {
    std::vector<std::string> completions;
    std::shared_ptr<QPromise<void>> completion;
    SyncCoordinatorCallbacks callbacks = runs.callbacks();
    // Returns a future that the test finishes itself, which lets it hold the chain at the point
    // between the run of "a" and the start of "b". The shared pointer keeps the promise alive
    // until then.
    callbacks.onBackgroundRunComplete = [&](const std::string& id) {
        completions.push_back(id);
        completion = std::make_shared<QPromise<void>>();
        completion->start();
        return completion->future();
    };
    coordinator = std::make_unique<SyncCoordinator>(
        callbacks, gate,
        SyncCoordinatorEnvironment{timers->clock(), timers,
                                   std::make_shared<testkit::QuietFolderWatcher>()});
    coordinator->apply({intervalPairing("a", 1), manualPairing("b")});

    // The firing of "a" is admitted before the manual request, so "a" is run 0 and "b" must wait
    // for both that run and its completion.
    timers->advanceBy(kMinute);
    auto b = coordinator->syncPairing("b");
    settle();
    runs.answer(0);
    settle();
    EXPECT_EQ(completions, std::vector<std::string>{"a"});
    EXPECT_EQ(runs.calls.size(), 1u) << "b waits for the completion";
    // Ends the completion with an error. "b" must start all the same, and the error must not
    // appear in `runs.errors`.
    completion->setException(std::make_exception_ptr(Exception("cannot notify")));
    completion->finish();
    settle();
    ASSERT_EQ(runs.calls.size(), 2u);
    runs.answer(1);
    EXPECT_EQ(resultOf(b), SyncAdmissionResult::completed);
    EXPECT_TRUE(runs.errors.empty());

    // Not after a manual request, nor after a run the controller refused.
    timers->advanceBy(kMinute);
    settle();
    // Run 1 was the manual one of "b" and run 2 is a scheduled one answered with false. The count
    // stays at one, so neither led to a completion call.
    runs.answer(2, false);
    testkit::waitFor(coordinator->whenIdle(), 5000);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(SyncCoordinatorTest, AfterDisposeRequestsAreRefusedAndApplyIsIgnored) {
    coordinator->apply({intervalPairing("a", 15), manualPairing("b")});
    auto running = coordinator->syncPairing("b");
    // Settling leaves the first request running and this one waiting, because dispose treats the
    // two differently.
    auto queued = coordinator->syncPairing("b");
    settle();
    // Taken before dispose, so the later comparison also shows that disposing empties the runtime
    // without publishing a revision.
    const std::size_t revisionsBefore = revisions.size();
    coordinator->dispose();
    // Disposing twice must be harmless.
    coordinator->dispose();
    EXPECT_TRUE(coordinator->isDisposed());
    EXPECT_EQ(timers->pendingCount(), 0u);
    EXPECT_TRUE(coordinator->scheduleRuntime().empty());
    EXPECT_EQ(resultOf(coordinator->syncPairing("b")), SyncAdmissionResult::unavailable);
    coordinator->apply({intervalPairing("c", 15)});
    EXPECT_EQ(timers->pendingCount(), 0u);
    EXPECT_EQ(revisions.size(), revisionsBefore);
    // syncAll after dispose has to finish without an error rather than fail or hang.
    testkit::waitFor(coordinator->syncAll(), 5000);

    runs.answer(0);
    // A run already started keeps its result even though the coordinator was disposed meanwhile.
    // The waiting request is answered as unavailable and never becomes a run.
    EXPECT_EQ(resultOf(running), SyncAdmissionResult::completed);
    EXPECT_EQ(resultOf(queued), SyncAdmissionResult::unavailable);
    EXPECT_EQ(runs.calls.size(), 1u);
}

TEST_F(SyncCoordinatorTest, DestroyingTheCoordinatorAnswersWhoeverStillWaits) {
    coordinator->apply({manualPairing("a")});
    auto running = coordinator->syncPairing("a");
    auto queued = coordinator->syncPairing("a");
    auto idle = coordinator->whenIdle();
    settle();
    // The run is still unanswered here. The destructor must settle the futures itself, or callers
    // would wait forever: the started request counts as completed and the waiting one as
    // unavailable.
    coordinator.reset();
    EXPECT_EQ(resultOf(running), SyncAdmissionResult::completed);
    EXPECT_EQ(resultOf(queued), SyncAdmissionResult::unavailable);
    EXPECT_TRUE(idle.isFinished());
    runs.answer(0);  // a late answer reaches nobody
}

TEST_F(SyncCoordinatorTest, AnIntervalBeyondOneTimerFiresAtItsDueTimeThroughSteps) {
    const std::int64_t t0 = timers->nowMs();
    // 40000 * 60000 = 2400000000 ms, above the int maximum of 2147483647, so the wait has to be
    // split over several timers.
    const std::int64_t interval = 40000 * kMinute;  // 27.8 days, more than one Qt timer holds
    coordinator->apply({intervalPairing("a", 40000)});
    EXPECT_EQ(runtimeOf("a"), (ScheduleRuntime{t0 + interval, false}));
    // Stops one millisecond short of the due time. By now at least one step has ended and another
    // begun, and the end of a step must not be taken for the interval falling due.
    timers->advanceBy(interval - 1);
    settle();
    EXPECT_TRUE(runs.calls.empty());
    EXPECT_GT(timers->startedDelaysMs.size(), 1u);
    timers->advanceBy(1);
    settle();
    EXPECT_EQ(runs.calls.size(), 1u);
    EXPECT_EQ(runtimeOf("a"), (ScheduleRuntime{t0 + 2 * interval, false}));
    // Each step has to fit in an int, the range of a Qt timer interval in milliseconds.
    for (const std::int64_t delay : timers->startedDelaysMs)
        EXPECT_LE(delay, std::numeric_limits<int>::max());
}

TEST_F(SyncCoordinatorTest, AnIntervalThatCannotBeArmedLeavesTheScheduleUnarmed) {
    // No value, zero and a negative number are not intervals. The two large ones overflow: 10^15
    // minutes is 6 * 10^19 ms, while a 64-bit signed integer ends near 9.2 * 10^18.
    const std::vector<std::optional<std::int64_t>> minutes = {
        std::nullopt, 0, -5, 1'000'000'000'000'000, std::numeric_limits<std::int64_t>::max()};
    for (const auto& m : minutes) {
        SCOPED_TRACE(m ? std::to_string(*m) : "none");
        coordinator->apply({intervalPairing("a", m)});
        EXPECT_TRUE(coordinator->scheduleRuntime().empty());
        EXPECT_EQ(timers->pendingCount(), 0u);
        // Removes the pairing so that the next value meets a new pairing and not an edit of the
        // previous one.
        coordinator->apply({});
    }
    // An interval that was never armed publishes nothing, neither when applied nor when removed.
    EXPECT_TRUE(revisions.empty());
    // An edit to a sound interval arms it.
    coordinator->apply({intervalPairing("a", 1'000'000'000'000'000)});
    coordinator->apply({intervalPairing("a", 10)});
    EXPECT_EQ(runtimeOf("a"), (ScheduleRuntime{timers->nowMs() + 10 * kMinute, false}));
}

TEST_F(SyncCoordinatorTest, AnIntervalsFirstFiringCountsFromTheStartOfItsLastRun) {
    const std::int64_t t0 = timers->nowMs();
    // The clock does not move during these cases, so t0 stays "now" throughout. With a 15 minute
    // interval, a last run 5 minutes ago leaves 10. One 29 minutes ago is 14 overdue, which gives
    // one immediate run and the next at t0 + 15, with no catching up on missed firings.
    const struct {
        const char* situation;
        std::optional<std::int64_t> lastRunAgoMs;  // none: never ran
        bool unreadable;
        bool requestedAtOnce;
        std::int64_t nextRunInMs;
    } cases[] = {
        {"never ran: one interval after arming", std::nullopt, false, false, 15 * kMinute},
        {"ran 29 minutes ago: due, runs now and again in 15", 29 * kMinute, false, true,
         15 * kMinute},
        {"ran exactly one interval ago: due now", 15 * kMinute, false, true, 15 * kMinute},
        {"ran 5 minutes ago: fires in 10", 5 * kMinute, false, false, 10 * kMinute},
        {"ran a minute in the future (clock set back): from now", -kMinute, false, false,
         15 * kMinute},
        {"its last run cannot be read: as if it never ran", 29 * kMinute, true, false,
         15 * kMinute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        runs.lastRuns.clear();
        runs.unreadableLastRuns.clear();
        if (c.lastRunAgoMs)
            runs.lastRuns["a"] = t0 - *c.lastRunAgoMs;
        // The last run is set as well as marked unreadable. At 29 minutes ago it would be due if
        // it were read, so the absence of a run shows that it was ignored.
        if (c.unreadable)
            runs.unreadableLastRuns.insert("a");
        runs.answerAtOnce = true;
        coordinator->apply({intervalPairing("a", 15), manualPairing("m")});
        EXPECT_EQ(runtimeOf("a"), (ScheduleRuntime{t0 + c.nextRunInMs, false}));
        settle();
        EXPECT_EQ(runs.calledIds(),
                  c.requestedAtOnce ? std::vector<std::string>{"a"} : std::vector<std::string>{});
        // Applying the same list again is no new start: nothing more is asked.
        coordinator->apply({intervalPairing("a", 15), manualPairing("m")});
        settle();
        EXPECT_EQ(runs.calls.size(), c.requestedAtOnce ? 1u : 0u);
        // Removes the pairing so that the next case counts as a new start and consults the last
        // run again.
        coordinator->apply({});
        runs.calls.clear();
    }
}

TEST_F(SyncCoordinatorTest, ADueIntervalIsRequestedInTheBackgroundAndAgainAfterAResume) {
    const std::int64_t t0 = timers->nowMs();
    // "a" and "b" ran 40 minutes ago, past their 15 and 30, so both are due on apply. "c" ran 2
    // minutes ago with an interval of 5 and has 3 left.
    runs.lastRuns = {{"a", t0 - 40 * kMinute}, {"b", t0 - 40 * kMinute}, {"c", t0 - 2 * kMinute}};
    coordinator->apply({intervalPairing("a", 15), intervalPairing("b", 30), intervalPairing("c", 5),
                        paused(intervalPairing("p", 15))});
    EXPECT_EQ(runtimeOf("c"), (ScheduleRuntime{t0 + 3 * kMinute, false}));
    settle();
    // One at a time through the chain, in list order; they are background
    // requests: a third of the same pairing while two wait is refused.
    ASSERT_EQ(runs.calledIds(), std::vector<std::string>{"a"});
    (void)coordinator->syncPairing("a", SyncTrigger::background);
    // One request of "a" is running since apply and a second is waiting, so this third one exceeds
    // the allowance.
    EXPECT_EQ(resultOf(coordinator->syncPairing("a", SyncTrigger::background)),
              SyncAdmissionResult::unavailable);
    runs.answer(0);
    settle();
    ASSERT_EQ(runs.calledIds(), (std::vector<std::string>{"a", "b"}));
    runs.answer(1);
    settle();
    runs.answer(2);  // the second request of "a"
    settle();
    EXPECT_EQ(runs.calls.size(), 3u);
    // Reaches the first deadline of "c" at t0 + 3 minutes. "a" and "b" were re-armed for 15 and 30
    // minutes and stay quiet.
    timers->advanceBy(3 * kMinute);
    settle();
    ASSERT_EQ(runs.calledIds(), (std::vector<std::string>{"a", "b", "a", "c"}));
    runs.answer(3);

    // Paused for an hour, then resumed: the interval is due again at once.
    runs.lastRuns["a"] = timers->nowMs();
    // This list holds just "a", so it also takes "b" and "c" out of the schedule and the coming
    // hour cannot start them.
    coordinator->apply({paused(intervalPairing("a", 15))});
    timers->advanceBy(60 * kMinute);
    settle();
    EXPECT_EQ(runs.calls.size(), 4u) << "a paused pairing is never requested";
    coordinator->apply({intervalPairing("a", 15)});
    // The last run is an hour old by now, so resuming requests a run at once and sets the next
    // deadline a full 15 minutes from the resume.
    EXPECT_EQ(runtimeOf("a"), (ScheduleRuntime{timers->nowMs() + 15 * kMinute, false}));
    settle();
    EXPECT_EQ(runs.calledIds().back(), "a");
    EXPECT_EQ(runs.calls.size(), 5u);
    EXPECT_TRUE(runs.errors.empty());
}

}  // namespace
}  // namespace wendlemark
