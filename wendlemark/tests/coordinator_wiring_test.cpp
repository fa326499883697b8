// The coordinator as the application state wires it: the pairing list it is
// given, the notification that follows a background run, and the derived
// cells that the screens read (pairing detail, schedule runtimes, recent
// activity), with a scripted runner over a real application database.
#include <gtest/gtest.h>

#include <QPointer>
#include <functional>

#include "app_state_fixture.h"
#include "coordinator_test_support.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using testkit::ScriptedRunner;
using testkit::waitFor;
using testkit::waitUntil;
using Lines = std::vector<std::string>;

// Schedules are given in minutes while the clock and the reports count milliseconds.
constexpr std::int64_t kMinuteMs = 60'000;

// Fields not named here keep their defaults; tests that need failures, deletions or conflicts add
// them to the returned report.
SyncReport reportOf(const std::string& pairingId, std::int64_t startedAtMs, SyncStatus status,
                    std::int64_t transferred = 0) {
    SyncReport report;
    report.pairingId = pairingId;
    report.startedAtMs = startedAtMs;
    report.status = status;
    report.filesTransferred = transferred;
    return report;
}

SyncOp upload(const std::string& path) {
    return SyncOp{OpKind::upload, path, 10, std::nullopt};
}

// Turns the schedule into short lines relative to a fixed origin: a next run 900,000 ms after it
// reads "a +15min". The division drops a started minute. A runtime without a next run reads as
// watching. The map sorts by id, so the order of the lines is stable.
std::vector<std::string> runtimeLines(const std::map<std::string, ScheduleRuntime>& runtimes,
                                      std::int64_t originMs) {
    std::vector<std::string> lines;
    for (const auto& [id, runtime] : runtimes) {
        lines.push_back(
            id + (runtime.nextRunAtMs
                      ? " +" + std::to_string((*runtime.nextRunAtMs - originMs) / kMinuteMs) + "min"
                      : std::string(" watching")));
    }
    return lines;
}

class CoordinatorWiringTest : public testkit::AppStateFixture {
protected:
    // Asks for a run, plays it on the scripted runner (unless nothing is to
    // be run) and waits for the request's answer.
    SyncAdmissionResult runRequest(const std::string& pairingId, SyncTrigger trigger,
                                   const std::function<void(ScriptedRunner&)>& play) {
        // Counted before the request, so a run that starts inside syncPairing is still seen as
        // new.
        const std::size_t before = runner_.calls.size();
        QFuture<SyncAdmissionResult> request =
            state().coordinator().syncPairing(pairingId, trigger);
        // Without a play no run is expected to reach the runner, and waiting for one would only
        // time out.
        if (play) {
            // A function that returns a value cannot use ASSERT, so the size is checked again: if
            // no run came, the failure is noted and nothing is played.
            EXPECT_TRUE(waitUntil([&] { return runner_.calls.size() > before; }));
            if (runner_.calls.size() > before)
                play(runner_);
        }
        return waitFor(request);
    }
};

TEST_F(CoordinatorWiringTest, TheCoordinatorGetsTheWholeListAtFirstUseAndAfterEveryChange) {
    storePairing("a", "acc", ScheduleKind::interval, 15);
    storePairing("b", "acc", ScheduleKind::interval, 30);
    ScheduleRuntimeCell& runtimes = state().scheduleRuntime();
    int announced = 0;
    QObject::connect(&runtimes, &DerivedCell::changed, [&] { ++announced; });
    // The pairings were stored before the coordinator was first used, so it must have read them by
    // itself.
    EXPECT_EQ(runtimeLines(runtimes.value(), kStartMs), (Lines{"a +15min", "b +30min"}));

    // A copy of "a" under another id and name; its interval of 5 minutes tells it apart in the
    // lines.
    Pairing c = state().pairings().find("a")->copyWith({});
    c.id = "c";
    c.name = "Pairing c";
    c.intervalMinutes = 5;
    state().pairings().add(c);
    // Read with no turn of the event loop after the change: value() must be up to date before
    // changed() has been delivered.
    EXPECT_EQ(runtimeLines(runtimes.value(), kStartMs), (Lines{"a +15min", "b +30min", "c +5min"}));

    state().pairings().pause("a");
    // A paused pairing has no runtime at all, rather than one without a next run.
    EXPECT_EQ(runtimeLines(runtimes.value(), kStartMs), (Lines{"b +30min", "c +5min"}));
    waitFor(state().pairings().remove("b"));
    EXPECT_EQ(runtimeLines(runtimes.value(), kStartMs), (Lines{"c +5min"}));
    // An edit that changes no schedule keeps the list as it is.
    state().pairings().setConcurrency("c", 2);
    EXPECT_EQ(runtimeLines(runtimes.value(), kStartMs), (Lines{"c +5min"}));

    testkit::settle();
    // Several changes may be announced together, so the count has a lower bound only.
    EXPECT_GE(announced, 1);
    // The list given is the whole one: the other pairings' schedules survive
    // a change of one.
    state().pairings().resume("a");
    // The clock has not moved, so the resumed schedule again starts at 15 minutes from the origin.
    EXPECT_EQ(runtimeLines(runtimes.value(), kStartMs), (Lines{"a +15min", "c +5min"}));
}

TEST_F(CoordinatorWiringTest, ABackgroundRunIsFollowedByTheNotificationItsOutcomeCalls) {
    storeAccount("acc");
    storePairing("p");
    const std::string name = "Pairing p";
    // The report is captured by value because the returned function is called later, from the loop
    // over the cases.
    const auto completedWith = [](SyncReport report) {
        return [report](ScriptedRunner& runner) {
            runner.play(ScanStarted{}).play(CycleCompleted{report}).end();
        };
    };
    // Deletions alone do not count as transfers, so this run must stay silent.
    SyncReport deletionsOnly = reportOf("p", kStartMs, SyncStatus::ok);
    deletionsOnly.filesDeleted = 2;
    SyncReport partialWithFailure = reportOf("p", kStartMs, SyncStatus::partial, 1);
    partialWithFailure.failures = {{"b.txt", "SocketError: Connection reset by peer"}};
    const SyncPlan guarded({SyncOp{OpKind::deleteRemote, "old.txt", 0, std::nullopt}}, 1);

    // An ok run is announced only if it transferred files, with their number. A partial one is
    // announced as failed even when files went over, with the text of its failure or "Unknown
    // error" when it lists none. The delete guard has a message of its own. The last case has no
    // play because the run stops at the missing credentials, before the runner is called.
    const struct {
        const char* outcome;
        bool credentials;
        std::function<void(ScriptedRunner&)> play;
        Lines expected;
    } cases[] = {
        {"3 files transferred",
         true,
         completedWith(reportOf("p", kStartMs, SyncStatus::ok, 3)),
         {"completed " + name + " 3"}},
        {"ok with nothing to transfer",
         true,
         completedWith(reportOf("p", kStartMs, SyncStatus::ok)),
         {}},
        {"ok with deletions only", true, completedWith(deletionsOnly), {}},
        {"partial without failures",
         true,
         completedWith(reportOf("p", kStartMs, SyncStatus::partial, 2)),
         {"failed " + name + ": Unknown error"}},
        {"partial with a failure",
         true,
         completedWith(partialWithFailure),
         {"failed " + name + ": SocketError: Connection reset by peer"}},
        {"the run failed",
         true,
         [](ScriptedRunner& runner) { runner.fail("SocketError: Connection refused").end(); },
         {"failed " + name + ": Bad state: SocketError: Connection refused"}},
        {"stopped at the delete guard",
         true,
         [&](ScriptedRunner& runner) { runner.play(NeedsAttention{guarded}).end(); },
         {"attention " + name}},
        {"credentials missing",
         false,
         nullptr,
         {"failed " + name + ": " + std::string(error_markers::kAccountCredentialsMissingText)}},
    };
    // Saved before the loop, as the last case deletes the item; cases with credentials put it
    // back.
    const std::optional<std::string> item = keychainItem("acc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        if (c.credentials)
            keychain_->setItem(SecretsStore::itemKey("acc"), *item);
        else
            waitFor(state().secrets().deleteSecret("acc"));
        // Cleared for each case, so that an expected empty list proves silence and not just that
        // nothing was added to an older line.
        notifications_.shown.clear();
        // Completed means that the request was carried out, not that the run succeeded: failed
        // runs and missing credentials answer the same.
        EXPECT_EQ(runRequest("p", SyncTrigger::background, c.play), SyncAdmissionResult::completed);
        EXPECT_EQ(notifications_.shown, c.expected);
    }
}

TEST_F(CoordinatorWiringTest, ManualRunsNeverNotify) {
    storeAccount("acc");
    storePairing("p");
    // The same outcomes, three files transferred and a failed run, do notify after a background
    // run; here the trigger alone makes the difference.
    const auto transferred = [](ScriptedRunner& runner) {
        runner.play(CycleCompleted{reportOf("p", kStartMs, SyncStatus::ok, 3)}).end();
    };
    const auto failed = [](ScriptedRunner& runner) { runner.fail("boom").end(); };
    EXPECT_EQ(runRequest("p", SyncTrigger::manual, transferred), SyncAdmissionResult::completed);
    EXPECT_EQ(runRequest("p", SyncTrigger::manual, failed), SyncAdmissionResult::completed);
    // The tray's sync-all is manual too.
    QFuture<void> all = state().coordinator().syncAll();
    // Two runs were played above, so the single pairing's run from syncAll is the third.
    ASSERT_TRUE(waitUntil([&] { return runner_.calls.size() == 3; }));
    transferred(runner_);
    waitFor(all);
    EXPECT_TRUE(notifications_.shown.empty());
}

TEST_F(CoordinatorWiringTest, AFailingNotificationIsSwallowedAndTheChainGoesOn) {
    storeAccount("acc");
    storePairing("p");
    storePairing("q");
    // Each notification now fails, but the request that led to it must still be answered.
    notifications_.failing = true;
    const auto transferred = [](const std::string& id) {
        return [id](ScriptedRunner& runner) {
            runner.play(CycleCompleted{reportOf(id, kStartMs, SyncStatus::ok, 1)}).end();
        };
    };
    EXPECT_EQ(runRequest("p", SyncTrigger::background, transferred("p")),
              SyncAdmissionResult::completed);
    EXPECT_EQ(runRequest("q", SyncTrigger::background, transferred("q")),
              SyncAdmissionResult::completed);
    // Lists the attempts: a failing notification is recorded too, and q's was made after p's had
    // failed.
    EXPECT_EQ(notifications_.shown, (Lines{"completed Pairing p 1", "completed Pairing q 1"}));
    // The failed notification is not taken for an error of the pairing.
    EXPECT_TRUE(std::holds_alternative<StatusIdle>(state().controllers().controller("p").status()));
}

TEST_F(CoordinatorWiringTest, AtStartSchedulesCatchUpOnTheRunsTheyMissedFromTheStoredReports) {
    storeAccount("acc");
    // Names order the list: "Pairing a", "Pairing b", ...
    storePairing("a", "acc", ScheduleKind::interval, 15);  // last ran 29 minutes ago
    storePairing("b", "acc", ScheduleKind::interval, 15);  // last ran 5 minutes ago
    storePairing("c", "acc", ScheduleKind::interval, 15);  // never ran
    storePairing("d", "acc", ScheduleKind::onChange);      // changes while closed
    storePairing("e", "acc");                              // manual
    // Paused directly in the database, before the coordinator reads the list for the first time.
    // Although it is long overdue, it may not run until it is resumed.
    Pairing f = storePairing("f", "acc", ScheduleKind::interval, 15);
    f.paused = true;
    db().updatePairing(f);
    std::filesystem::create_directories(dir_.path() / "d");
    // Their newest report counts, whatever its outcome.
    db().insertReport("a", reportOf("a", kStartMs - 40 * kMinuteMs, SyncStatus::ok));
    // The newest report of "a" is a failed one. Its 15 minutes ended 14 minutes ago, so "a" is
    // overdue.
    db().insertReport("a", reportOf("a", kStartMs - 29 * kMinuteMs, SyncStatus::failed));
    db().insertReport("b", reportOf("b", kStartMs - 5 * kMinuteMs, SyncStatus::ok));
    // Just as old as the report of "f", but "e" is manual and must not catch up.
    db().insertReport("e", reportOf("e", kStartMs - 600 * kMinuteMs, SyncStatus::ok));
    db().insertReport("f", reportOf("f", kStartMs - 600 * kMinuteMs, SyncStatus::ok));

    ScheduleRuntimeCell& runtimes = state().scheduleRuntime();
    // "a" is overdue, so its missed run is requested now and the next one is counted from now. "b"
    // ran 5 minutes ago and has 10 left. "c" never ran and waits a full interval. "e" and "f" have
    // no line.
    EXPECT_EQ(runtimeLines(runtimes.value(), kStartMs),
              (Lines{"a +15min", "b +10min", "c +15min", "d watching"}));
    // Waits for the run with this index, completes it at the current time of the fake clock and
    // returns whose it was. If it never comes, the placeholder fails the caller's comparison and
    // no call outside the list is read. Indexes must be asked for in order, since the runner plays
    // the run at hand.
    const auto played = [&](std::size_t index) {
        EXPECT_TRUE(waitUntil([&] { return runner_.calls.size() > index; }));
        if (runner_.calls.size() <= index)
            return std::string("<none>");
        const std::string id = runner_.calls[index]->request.pairing.pairingId;
        runner_.play(ScanStarted{})
            .play(CycleCompleted{reportOf(id, timers_->nowMs(), SyncStatus::ok)})
            .end();
        return id;
    };
    // Through the chain, one after the other, as scheduled requests.
    EXPECT_EQ(played(0), "a");
    // Changes made while the application was closed raised no event, so a watched pairing runs
    // once at start.
    EXPECT_EQ(played(1), "d");
    testkit::settle();
    // Neither "b" nor "c" is due yet, and nothing else may have been queued.
    EXPECT_EQ(runner_.calls.size(), 2u);

    // Now at +10, when "b" is due.
    timers_->advanceBy(10 * kMinuteMs);
    EXPECT_EQ(played(2), "b");
    // Now at +15, when "a" and "c" are due together. The run of "c" is played after the one of "a"
    // has ended.
    timers_->advanceBy(5 * kMinuteMs);
    EXPECT_EQ(played(3), "a");
    EXPECT_EQ(played(4), "c");
    testkit::settle();
    EXPECT_EQ(runner_.calls.size(), 5u);
    // Counted from the latest runs: "a" and "c" ran at +15, "b" at +10, and each adds 15 minutes.
    EXPECT_EQ(runtimeLines(runtimes.value(), kStartMs),
              (Lines{"a +30min", "b +25min", "c +30min", "d watching"}));

    // Resumed after more than an interval: due at once.
    timers_->advanceBy(9 * kMinuteMs);
    // The clock stands at +24, one minute before "b" is due, so the run that follows can only come
    // from resuming "f". Its next one is at 24 + 15 = +39.
    state().pairings().resume("f");
    EXPECT_EQ(played(5), "f");
    EXPECT_EQ(runtimeLines(runtimes.value(), kStartMs),
              (Lines{"a +30min", "b +25min", "c +30min", "d watching", "f +39min"}));
}

TEST_F(CoordinatorWiringTest, AnUnwatchableFolderShowsOnThePairingsController) {
    const Pairing watched = storePairing("w", "acc", ScheduleKind::onChange);
    // Has to be set before the next line, which creates the coordinator and with it the watch.
    folderWatcher_->unreachable.insert(watched.localPath);  // as a missing folder is
    state().coordinator();
    // The controller is asked for after the error arose and must still show it.
    const auto* error = std::get_if<StatusError>(&state().controllers().controller("w").status());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, error_markers::kFolderUnreachableText);
    // The error lives in the controller's status alone. A stored report would pass for a run that
    // never took place.
    EXPECT_TRUE(db().listReports("w").empty());
}

TEST_F(CoordinatorWiringTest, RecentActivityHoldsTheSixtyNewestRunsOfAllPairings) {
    storePairing("p");
    storePairing("q");
    std::vector<SyncReport> reports;
    // Start times run from 1000 to 1069 and alternate between the pairings, q on even and p on odd
    // numbers.
    for (int i = 0; i < 70; ++i)
        reports.push_back(reportOf(i % 2 ? "p" : "q", 1000 + i, SyncStatus::ok));
    insertReports(reports);
    RecentActivityCell& recent = state().recentActivity();
    const std::vector<PairingReport>& rows = recent.value();
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows.front().report.startedAtMs, 1069);
    EXPECT_EQ(rows.front().pairingId, "p");
    // The ten oldest, 1000 to 1009, are left out, so the last row is 1010.
    EXPECT_EQ(rows.back().report.startedAtMs, 1010);
}

TEST_F(CoordinatorWiringTest, AFinishedRunShowsInTheDerivedCellsThroughItsStatusAlone) {
    storeAccount("acc");
    storePairing("p");
    RecentActivityCell& recent = state().recentActivity();
    PairingDetailCell& detail = state().pairingDetail("p");
    EXPECT_TRUE(recent.value().empty());
    EXPECT_TRUE(detail.value().reports.empty());
    // Delivers what the setup still has pending, so the counters below see the run and nothing
    // else.
    testkit::settle();
    int recentAnnounced = 0;
    int detailAnnounced = 0;
    QObject::connect(&recent, &DerivedCell::changed, [&] { ++recentAnnounced; });
    QObject::connect(&detail, &DerivedCell::changed, [&] { ++detailAnnounced; });
    // Compared as differences, since reading value() above has already computed both cells.
    const quint64 recentBefore = recent.recomputeCount();
    const quint64 detailBefore = detail.recomputeCount();

    QFuture<SyncAdmissionResult> request = state().coordinator().syncPairing("p");
    ASSERT_TRUE(waitUntil([&] { return !runner_.calls.empty(); }));
    // Lets the change to syncing reach the cells before their counts are taken as the new base.
    testkit::settle();
    const quint64 recentAtStart = recent.recomputeCount();
    const quint64 detailAtStart = detail.recomputeCount();
    EXPECT_EQ(recentAtStart, recentBefore + 1);  // idle to syncing
    EXPECT_EQ(detailAtStart, detailBefore + 1);

    // The run's progress queries nothing.
    std::vector<SyncOp> ops;
    for (int i = 0; i < 50; ++i)
        ops.push_back(upload("f" + std::to_string(i)));
    // The plan and two events for each of the 50 operations change the progress but not the kind
    // of status. If the cells followed those too, they would query the database about a hundred
    // times in one run.
    runner_.play(PlanReady{SyncPlan(ops, 50)});
    for (const SyncOp& op : ops)
        runner_.play(OpStarted{op}).play(OpCompleted{op});
    testkit::settle();
    EXPECT_EQ(recent.recomputeCount(), recentAtStart);
    EXPECT_EQ(detail.recomputeCount(), detailAtStart);

    SyncReport report = reportOf("p", kStartMs, SyncStatus::ok, 50);
    // With a conflict in the report the end of the run changes the conflict counts as well as the
    // status, two sources that the detail cell follows.
    report.conflicts = {ConflictRecord{"a.txt", "a (conflict).txt", "Desk"}};
    runner_.play(CycleCompleted{report}).end();
    EXPECT_EQ(waitFor(request), SyncAdmissionResult::completed);
    testkit::settle();
    ASSERT_EQ(recent.value().size(), 1u);
    EXPECT_EQ(recent.value().front().report.filesTransferred, 50);
    ASSERT_EQ(detail.value().reports.size(), 1u);
    ASSERT_EQ(detail.value().conflicts.size(), 1u);
    EXPECT_EQ(detail.value().conflicts.front().conflictRelPath, "a (conflict).txt");
    // The end of the run (status and conflict counts together) is one
    // recomputation of each, announced once.
    EXPECT_EQ(recent.recomputeCount(), recentAtStart + 1);
    EXPECT_EQ(detail.recomputeCount(), detailAtStart + 1);
    // Once for the start of the run and once for its end.
    EXPECT_EQ(recentAnnounced, 2);
    EXPECT_EQ(detailAnnounced, 2);
    // Nobody raised the revision, so the cells learned of the run from the controller's status.
    EXPECT_EQ(state().activityRevision().state(), 0);
}

TEST_F(CoordinatorWiringTest, TheDetailCellFollowsConflictCountsAndTheActivityRevision) {
    storePairing("p");
    PairingDetailCell& detail = state().pairingDetail("p");
    EXPECT_TRUE(detail.value().conflicts.empty());

    // "b.txt" is recorded at 5 and "a.txt" at 9, so the order by time differs from the order by
    // name and the check below can tell them apart.
    db().insertConflict("p", ConflictRecord{"b.txt", "b (conflict).txt", "Desk"}, 5);
    db().insertConflict("p", ConflictRecord{"a.txt", "a (conflict).txt", "Desk"}, 9);
    // The rows were written past the application state; reload() is what makes the detail cell
    // look again.
    state().conflicts().reload();
    ASSERT_EQ(detail.value().conflicts.size(), 2u);
    EXPECT_EQ(detail.value().conflicts.front().relPath, "b.txt");  // oldest first

    std::vector<SyncReport> reports;
    // Start times 100 to 154. The cell keeps the 50 newest, so 154 comes first and 100 to 104 are
    // left out.
    for (int i = 0; i < 55; ++i)
        reports.push_back(reportOf("p", 100 + i, SyncStatus::ok));
    insertReports(reports);
    // No run took place and no status changed, so the revision has to announce these reports.
    state().activityRevision().refresh();
    ASSERT_EQ(detail.value().reports.size(), 50u);
    EXPECT_EQ(detail.value().reports.front().startedAtMs, 154);
}

TEST_F(CoordinatorWiringTest, InvalidatedControllersAreMadeAfreshWithTheNewestStoredReport) {
    storePairing("p");
    SyncControllerRegistry& controllers = state().controllers();
    SyncController* first = &controllers.controller("p");
    EXPECT_EQ(&controllers.controller("p"), first);
    // Puts the first controller into an error, which its successor must not take over.
    first->recordError("Folder unreachable");
    // Stored after the first controller was made, so the fresh one can have it only by reading the
    // database again.
    db().insertReport("p", reportOf("p", 7, SyncStatus::partial));

    // Becomes null when the object is destroyed, so it can be asked about a controller that may be
    // gone; first must not be used after the invalidation.
    QPointer<SyncController> old(first);
    controllers.invalidate("p");
    EXPECT_EQ(controllers.revision(), 1);
    SyncController& fresh = controllers.controller("p");
    const auto* idle = std::get_if<StatusIdle>(&fresh.status());
    ASSERT_TRUE(idle && idle->lastReport);
    EXPECT_EQ(idle->lastReport->status, SyncStatus::partial);
    // The old controller is deleted later, not at once, so that code still running in it can
    // finish. Such deletions wait for the event loop, and a test without one has to send them by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(controllers.controllerFor("p"), &fresh);
}

TEST_F(CoordinatorWiringTest, PreparedControllersStartWithTheSameReportsAsThoseMadeOneByOne) {
    storePairing("p");
    storePairing("q");
    storePairing("r");
    // Two reports for "p", of which the one from 9 must win, one for "q" and none for "r".
    db().insertReport("p", reportOf("p", 5, SyncStatus::failed));
    db().insertReport("p", reportOf("p", 9, SyncStatus::partial));
    db().insertReport("q", reportOf("q", 7, SyncStatus::ok));
    SyncControllerRegistry& controllers = state().controllers();
    // Made before prepare() and in an error state, so a replacement or a reset to idle would show.
    SyncController& existing = controllers.controller("q");
    existing.recordError("Folder unreachable");
    int changes = 0;
    QObject::connect(&controllers, &SyncControllerRegistry::statusChanged,
                     [&changes](const QString&) { ++changes; });

    // "p" is named twice and "q" already has a controller; neither may lead to a second one.
    controllers.prepare({"p", "q", "r", "p"});
    EXPECT_EQ(&controllers.controller("q"), &existing);
    EXPECT_TRUE(std::holds_alternative<StatusError>(existing.status()));
    const auto* p = std::get_if<StatusIdle>(&controllers.controller("p").status());
    ASSERT_TRUE(p && p->lastReport);
    EXPECT_EQ(p->lastReport->status, SyncStatus::partial);
    EXPECT_EQ(p->lastReport->startedAtMs, 9);
    const auto* r = std::get_if<StatusIdle>(&controllers.controller("r").status());
    ASSERT_TRUE(r);
    // A pairing without reports is idle with no last report, as when it is made on demand.
    EXPECT_FALSE(r->lastReport);
    // Preparing is not an invalidation: holders of a controller need not fetch it anew.
    EXPECT_EQ(controllers.revision(), 0);

    // The prepared ones are watched like the others.
    controllers.controller("p").recordError("Disk full");
    // Just the error recorded here; preparing three controllers announced no change of status.
    EXPECT_EQ(changes, 1);
    // In order of id, though "q" was the first to be made, and with "p" listed once.
    EXPECT_EQ(controllers.ids(), (std::vector<std::string>{"p", "q", "r"}));
}

}  // namespace
}  // namespace wendlemark
