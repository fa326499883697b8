// Decides when pairings are synchronised: an interval timer for every unpaused
// interval pairing, a folder watch for every unpaused on-change pairing, the
// admission of requests (scheduled and the user's), and one serial chain in
// which every admitted request of every pairing takes its turn, so that at
// most one requested run is under way at a time. It does no sync work itself:
// at a request's turn it calls a callback that runs the pairing's controller.
//
// Threading: main thread only. Timers and watch events are events of the main
// loop; callbacks are called there, and the futures they return are observed
// there. No exception leaves a timer or watch callback into the event loop.
//
// Callbacks may call back into the coordinator (apply, syncPairing, dispose);
// they must not destroy it.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/pairing.h"
#include "services/platform/folder_watcher.h"
#include "services/platform/timer_factory.h"
#include "services/sync/schedule_runtime.h"
#include "services/sync/sync_admission.h"

namespace wendlemark {

// How the coordinator reaches the pairings' controllers.
struct SyncCoordinatorCallbacks {
    // Runs the pairing; true when its controller ran it (false when the
    // controller refused, for instance because the gate is suspended).
    std::function<QFuture<bool>(const std::string& pairingId)> runSync;
    // The same with a delete count the user approved.
    std::function<QFuture<bool>(const std::string& pairingId, std::int64_t approvedDeleteCount)>
        runSyncApproved;
    // A problem to show on the pairing: an unwatchable folder, or the error of
    // a scheduled request.
    std::function<void(const std::string& pairingId, const std::string& message)> onError;
    // Optional: after a scheduled request whose run callback answered true,
    // before the next request starts. Its failure is ignored.
    std::function<QFuture<void>(const std::string& pairingId)> onBackgroundRunComplete;
    // Optional: when the pairing's last run started (milliseconds since the
    // epoch), none when it has never run. An interval schedule's first firing
    // is counted from it, so that a program started more often than the
    // interval still runs its schedules; without it, or for a pairing that
    // has never run, the first firing comes one interval after arming. A
    // failure counts as none.
    std::function<std::optional<std::int64_t>(const std::string& pairingId)> lastRunStartedAtMs;
};

// Where time, timers and folder watches come from. An empty clock or timer
// factory takes the application's own: the system clock, QtTimerFactory.
// The folder watcher has no default: the application takes the one the host
// hands it (the platform's), and tests that want no watching take
// testkit::QuietFolderWatcher. Tests give a manual clock and timers that fire
// when it moves on.
struct SyncCoordinatorEnvironment {
    std::function<std::int64_t()> nowMs;  // milliseconds since the epoch
    std::shared_ptr<TimerFactory> timers;
    std::shared_ptr<FolderWatcher> folderWatcher;
};

class SyncCoordinator final : public QObject {
    Q_OBJECT

public:
    // A burst of folder changes yields one request, this long after the last.
    static constexpr std::int64_t kDebounceMs = 5000;

    // `gate` is shared with the controllers and the setup import; a fresh,
    // unsuspended one when null.
    // throw ArgumentError (runSync, runSyncApproved, onError or the folder
    //   watcher missing)
    SyncCoordinator(SyncCoordinatorCallbacks callbacks, std::shared_ptr<SyncAdmissionGate> gate,
                    SyncCoordinatorEnvironment environment, QObject* parent = nullptr);
    // Disposes; requests still waiting for their turn answer `unavailable`.
    ~SyncCoordinator() override;

    SyncCoordinator(const SyncCoordinator&) = delete;
    SyncCoordinator& operator=(const SyncCoordinator&) = delete;

    // Brings the schedules in line with the whole current pairing list.
    // Nothing when disposed. A folder that cannot be watched is reported
    // through onError; any other failure to arm a schedule is raised once the
    // rest of the list is armed.
    //
    // A schedule armed here (at the first apply, after a resume, after its
    // schedule changed) catches up on what it missed meanwhile: an on-change
    // pairing whose folder is watched, and an interval pairing whose last run
    // started an interval or more ago, each make one scheduled request once
    // the whole list is armed, in list order, through the ordinary admission.
    // Such an interval is then re-armed from now, as after a firing; one that
    // is not due yet first fires an interval after its last run's start.
    // throw (anything but FileSystemError) from the folder watcher
    void apply(const std::vector<Pairing>& pairings);

    // Asks for one run. The answer comes at once when the request is refused
    // (disposed, gate suspended for the pairing, unknown or paused pairing,
    // background allowance used up), else when its turn has ended. The future
    // fails with the run callback's error.
    QFuture<SyncAdmissionResult> syncPairing(
        const std::string& pairingId, SyncTrigger trigger = SyncTrigger::manual,
        std::optional<std::int64_t> approvedDeleteCount = std::nullopt);

    // One request per known pairing, in the order of the last applied list;
    // completes when all have, failing with the first failure if any failed.
    QFuture<void> syncAll(SyncTrigger trigger = SyncTrigger::manual);

    // Completes when every request admitted before the call has ended.
    QFuture<void> whenIdle();

    // A copy of the runtimes by pairing id.
    std::map<std::string, ScheduleRuntime> scheduleRuntime() const { return runtimes_; }
    // 0 at first; scheduleRuntimeChanged carries each new value.
    quint64 scheduleRuntimeRevision() const { return revision_; }

    const std::shared_ptr<SyncAdmissionGate>& gate() const { return gate_; }

    // Cancels every schedule and forgets the pairings, at most once; requests
    // already in the chain answer `unavailable` at their turn. Afterwards every
    // request is refused, `apply` does nothing and no revision is published.
    void dispose();
    bool isDisposed() const { return disposed_; }

signals:
    // The runtimes changed; `revision` is 1, 2, 3, … in turn.
    void scheduleRuntimeChanged(quint64 revision);

private:
    struct Schedule;
    struct Request;
    using EndObserver = std::function<void(const std::exception_ptr& error)>;

    // True when the schedule is due at once (the caller then requests it).
    bool armSchedule(const std::shared_ptr<Schedule>& schedule);
    bool armFirstInterval(const std::shared_ptr<Schedule>& schedule);
    void armInterval(const std::shared_ptr<Schedule>& schedule,
                     std::optional<std::int64_t> firstDueAtMs = std::nullopt);
    std::optional<std::int64_t> lastRunStartedAtMs(const std::string& pairingId);
    void startIntervalStep(const std::shared_ptr<Schedule>& schedule);
    void onIntervalStep(const std::weak_ptr<Schedule>& weak);
    void watchPairing(const std::shared_ptr<Schedule>& schedule);
    void onFolderChange(const std::weak_ptr<Schedule>& weak);
    void onWatchEnded(const std::weak_ptr<Schedule>& weak, const std::string& reason);
    void folderUnreachable(const std::string& pairingId);
    void runInBackground(const std::string& pairingId);

    QFuture<SyncAdmissionResult> request(const std::string& pairingId, SyncTrigger trigger,
                                         std::optional<std::int64_t> approvedDeleteCount,
                                         bool reportFailure, EndObserver onEnded);
    void schedulePump();
    void pump();
    void startNext();
    void onRunFinished(QFuture<bool> run);
    void endCurrent(std::optional<SyncAdmissionResult> result, std::exception_ptr error);
    void release(const Request& request);
    void answerIdleWaiters();

    const Pairing* knownPairing(const std::string& pairingId) const;
    void setRuntime(const std::string& pairingId, const ScheduleRuntime& runtime);
    void removeRuntime(const std::string& pairingId);
    void publishRuntime();
    void callOnError(const std::string& pairingId, const std::string& message);

    SyncCoordinatorCallbacks callbacks_;
    std::shared_ptr<SyncAdmissionGate> gate_;
    std::function<std::int64_t()> nowMs_;
    std::shared_ptr<TimerFactory> timers_;
    std::shared_ptr<FolderWatcher> folderWatcher_;

    std::map<std::string, Pairing> known_;
    std::vector<std::string> knownOrder_;  // ids in the order of the last applied list
    std::map<std::string, std::shared_ptr<Schedule>> schedules_;
    std::map<std::string, ScheduleRuntime> runtimes_;
    std::map<std::string, int> outstandingManual_;
    std::map<std::string, int> outstandingBackground_;
    quint64 revision_ = 0;

    // The chain: admitted requests in order, the one whose turn it is, and
    // those waiting for an idle chain. Requests end in admission order, so
    // "every request admitted before" is "every sequence number up to".
    std::deque<std::unique_ptr<Request>> queue_;
    std::unique_ptr<Request> current_;
    std::uint64_t lastAdmitted_ = 0;
    std::uint64_t lastEnded_ = 0;
    std::deque<std::pair<std::uint64_t, QPromise<void>>> idleWaiters_;
    bool pumpScheduled_ = false;
    bool pumping_ = false;

    bool disposed_ = false;
};

}  // namespace wendlemark
