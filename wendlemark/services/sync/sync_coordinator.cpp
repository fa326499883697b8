#include "services/sync/sync_coordinator.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <utility>

#include "services/sync/coordinator_log.h"
#include "services/when_finished.h"
#include "util/clock.h"
#include "util/errors.h"

namespace wendlemark {

Q_LOGGING_CATEGORY(lcCoordinator, "wendlemark.coordinator", QtInfoMsg)

namespace {

constexpr std::int64_t kMsPerMinute = 60000;

// Timer and watch callbacks run straight from the event loop: nothing may
// escape them.
template <typename F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        qCWarning(lcCoordinator).noquote()
            << what << "failed:" << errorText(std::current_exception()).c_str();
    }
}

}  // namespace

// One per pairing with an armed schedule. Cancelling clears `active` and drops
// both timers and the watch; every callback checks `active` first.
struct SyncCoordinator::Schedule {
    explicit Schedule(Pairing p) : pairing(std::move(p)) {}

    void cancel() {
        active = false;
        intervalTimer.reset();
        debounceTimer.reset();
        watch.reset();
    }

    Pairing pairing;  // as it was when armed
    bool active = true;
    std::unique_ptr<OneShotTimer> intervalTimer;
    // What is left of the current interval once the running step has fired:
    // an interval longer than one timer takes is waited for in steps.
    std::int64_t intervalLeftMs = 0;
    std::unique_ptr<OneShotTimer> debounceTimer;
    std::unique_ptr<FolderWatch> watch;
};

struct SyncCoordinator::Request {
    std::uint64_t seq = 0;
    std::string pairingId;
    SyncTrigger trigger = SyncTrigger::manual;
    std::optional<std::int64_t> approvedDeleteCount;
    bool reportFailure = false;  // a scheduled request: its failure goes to onError
    EndObserver onEnded;         // optional
    QPromise<SyncAdmissionResult> promise;
};

SyncCoordinator::SyncCoordinator(SyncCoordinatorCallbacks callbacks,
                                 std::shared_ptr<SyncAdmissionGate> gate,
                                 SyncCoordinatorEnvironment environment, QObject* parent)
    : QObject(parent),
      callbacks_(std::move(callbacks)),
      gate_(gate ? std::move(gate) : std::make_shared<SyncAdmissionGate>()),
      nowMs_(environment.nowMs ? std::move(environment.nowMs) : currentTimeMs),
      timers_(environment.timers ? std::move(environment.timers)
                                 : std::make_shared<QtTimerFactory>()),
      folderWatcher_(std::move(environment.folderWatcher)) {
    if (!callbacks_.runSync)
        throw ArgumentError("must be given", "runSync", std::string());
    if (!callbacks_.runSyncApproved)
        throw ArgumentError("must be given", "runSyncApproved", std::string());
    if (!callbacks_.onError)
        throw ArgumentError("must be given", "onError", std::string());
    if (!folderWatcher_)
        throw ArgumentError("must be given", "folderWatcher", std::string());
}

SyncCoordinator::~SyncCoordinator() {
    dispose();
    // Nobody will drive the chain any more: answer whoever still waits. The
    // request whose run callback was called has had its turn.
    std::unique_ptr<Request> current = std::move(current_);
    std::deque<std::unique_ptr<Request>> queue = std::move(queue_);
    auto waiters = std::move(idleWaiters_);
    const auto answer = [](Request& r, SyncAdmissionResult result) {
        r.promise.addResult(result);
        r.promise.finish();
        if (r.onEnded)
            r.onEnded(nullptr);
    };
    if (current)
        answer(*current, SyncAdmissionResult::completed);
    for (auto& r : queue)
        answer(*r, SyncAdmissionResult::unavailable);
    for (auto& [seq, promise] : waiters)
        promise.finish();
}

// ---- Schedules ----

void SyncCoordinator::apply(const std::vector<Pairing>& pairings) {
    if (disposed_)
        return;
    std::map<std::string, Pairing> byId;
    std::vector<std::string> order;
    for (const Pairing& p : pairings) {
        if (byId.insert_or_assign(p.id, p).second)
            order.push_back(p.id);
    }

    const auto sameSchedule = [](const Pairing& a, const Pairing& b) {
        return a.scheduleKind == b.scheduleKind && a.intervalMinutes == b.intervalMinutes &&
               a.localPath == b.localPath;
    };
    // Taken out of the map before anything is published, so that a listener
    // that applies a list of its own finds the map consistent.
    std::vector<std::shared_ptr<Schedule>> dropped;
    for (auto it = schedules_.begin(); it != schedules_.end();) {
        const auto now = byId.find(it->first);
        if (now != byId.end() && !now->second.paused &&
            sameSchedule(it->second->pairing, now->second)) {
            ++it;
            continue;
        }
        dropped.push_back(it->second);
        it = schedules_.erase(it);
    }
    for (const auto& schedule : dropped) {
        schedule->cancel();
        removeRuntime(schedule->pairing.id);
    }

    known_ = std::move(byId);
    knownOrder_ = std::move(order);

    std::exception_ptr firstError;
    // Schedules that missed their turn while they were not armed (the
    // program closed, the pairing paused): requested once all are armed.
    std::vector<std::weak_ptr<Schedule>> due;
    for (const std::string& id : std::vector<std::string>(knownOrder_)) {
        if (disposed_)
            break;  // a callback disposed of us while arming
        const Pairing* p = knownPairing(id);
        if (!p || p->paused || p->scheduleKind == ScheduleKind::manual || schedules_.count(id))
            continue;
        auto schedule = std::make_shared<Schedule>(*p);
        schedules_.emplace(id, schedule);
        try {
            if (armSchedule(schedule))
                due.push_back(schedule);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    for (const std::weak_ptr<Schedule>& weak : due) {
        const std::shared_ptr<Schedule> schedule = weak.lock();
        if (schedule && schedule->active && !disposed_)
            runInBackground(schedule->pairing.id);
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

bool SyncCoordinator::armSchedule(const std::shared_ptr<Schedule>& schedule) {
    switch (schedule->pairing.scheduleKind) {
        case ScheduleKind::interval:
            return armFirstInterval(schedule);
        case ScheduleKind::onChange:
            watchPairing(schedule);
            // What changed while nobody watched is seen only by a run; a
            // folder that cannot be watched has been reported instead.
            return schedule->active && schedule->watch != nullptr;
        case ScheduleKind::manual:
            break;
    }
    return false;
}

// The first firing is counted from the start of the pairing's last run: a
// run that is due already is requested at once (and the interval counts
// from now, as after a firing), one that is not yet due fires at its time.
// A last start after now (the clock was set back) counts from now.
bool SyncCoordinator::armFirstInterval(const std::shared_ptr<Schedule>& schedule) {
    const std::optional<std::int64_t>& minutes = schedule->pairing.intervalMinutes;
    if (!minutes || *minutes <= 0)
        return false;
    const std::optional<std::int64_t> lastStart = lastRunStartedAtMs(schedule->pairing.id);
    const std::int64_t now = nowMs_();
    std::int64_t intervalMs = 0;
    std::int64_t dueAtMs = 0;
    if (!lastStart || *lastStart > now ||
        __builtin_mul_overflow(*minutes, kMsPerMinute, &intervalMs) ||
        __builtin_add_overflow(*lastStart, intervalMs, &dueAtMs)) {
        armInterval(schedule);
        return false;
    }
    if (dueAtMs <= now) {
        armInterval(schedule);
        return schedule->active && schedule->intervalTimer != nullptr;
    }
    armInterval(schedule, dueAtMs);
    return false;
}

// The next firing is measured from this one, not from the end of a run. The
// due time is computed with checked arithmetic: an interval whose due time
// does not fit stays unarmed, like a non-positive one. `firstDueAtMs`, when
// given, is the first firing's time (after now, at most an interval away).
void SyncCoordinator::armInterval(const std::shared_ptr<Schedule>& schedule,
                                  std::optional<std::int64_t> firstDueAtMs) {
    if (!schedule->active)
        return;
    const std::string& id = schedule->pairing.id;
    const std::optional<std::int64_t>& minutes = schedule->pairing.intervalMinutes;
    if (!minutes || *minutes <= 0)
        return;
    const std::int64_t now = nowMs_();
    std::int64_t intervalMs = 0;
    std::int64_t dueAtMs = 0;
    if (__builtin_mul_overflow(*minutes, kMsPerMinute, &intervalMs) ||
        __builtin_add_overflow(now, intervalMs, &dueAtMs)) {
        qCWarning(lcCoordinator) << "The interval of pairing" << id.c_str()
                                 << "is too long to arm:" << *minutes << "minutes";
        schedule->intervalTimer.reset();
        removeRuntime(id);
        return;
    }
    if (firstDueAtMs && *firstDueAtMs > now && *firstDueAtMs < dueAtMs)
        dueAtMs = *firstDueAtMs;
    schedule->intervalLeftMs = dueAtMs - now;
    startIntervalStep(schedule);
    setRuntime(id, ScheduleRuntime{dueAtMs, false});
}

std::optional<std::int64_t> SyncCoordinator::lastRunStartedAtMs(const std::string& pairingId) {
    if (!callbacks_.lastRunStartedAtMs)
        return std::nullopt;
    std::optional<std::int64_t> startedAtMs;
    guarded("Reading when a pairing last ran",
            [&] { startedAtMs = callbacks_.lastRunStartedAtMs(pairingId); });
    return startedAtMs;
}

void SyncCoordinator::startIntervalStep(const std::shared_ptr<Schedule>& schedule) {
    const std::int64_t stepMs =
        std::min<std::int64_t>(schedule->intervalLeftMs, timers_->maxDelay().count());
    schedule->intervalLeftMs -= stepMs;
    std::weak_ptr<Schedule> weak = schedule;
    schedule->intervalTimer =
        timers_->startOneShot(std::chrono::milliseconds(stepMs), [this, weak = std::move(weak)] {
            guarded("The interval timer", [&] { onIntervalStep(weak); });
        });
}

void SyncCoordinator::onIntervalStep(const std::weak_ptr<Schedule>& weak) {
    const std::shared_ptr<Schedule> schedule = weak.lock();
    if (!schedule || !schedule->active || disposed_)
        return;
    if (schedule->intervalLeftMs > 0) {
        startIntervalStep(schedule);
        return;
    }
    // Re-armed first, so the new runtime is published before the request.
    armInterval(schedule);
    runInBackground(schedule->pairing.id);
}

void SyncCoordinator::watchPairing(const std::shared_ptr<Schedule>& schedule) {
    if (!schedule->active)
        return;
    const std::string& id = schedule->pairing.id;
    std::weak_ptr<Schedule> weak = schedule;
    FolderWatchHandlers handlers{
        [this, weak] { guarded("A folder change", [&] { onFolderChange(weak); }); },
        [this, weak](const std::string& reason) {
            guarded("The end of a folder watch", [&] { onWatchEnded(weak, reason); });
        }};
    try {
        schedule->watch = folderWatcher_->watch(schedule->pairing.localPath, std::move(handlers));
    } catch (const FileSystemError& error) {
        qCWarning(lcCoordinator).noquote()
            << "Cannot watch the folder of pairing" << id.c_str() << ":" << error.what();
        folderUnreachable(id);
        return;
    }
    setRuntime(id, ScheduleRuntime{std::nullopt, true});
}

// A burst of changes yields one request, kDebounceMs after the last change.
void SyncCoordinator::onFolderChange(const std::weak_ptr<Schedule>& weak) {
    const std::shared_ptr<Schedule> schedule = weak.lock();
    if (!schedule || !schedule->active || disposed_)
        return;
    schedule->debounceTimer.reset();
    schedule->debounceTimer =
        timers_->startOneShot(std::chrono::milliseconds(kDebounceMs), [this, weak] {
            guarded("The folder-change timer", [&] {
                const std::shared_ptr<Schedule> s = weak.lock();
                if (s && s->active && !disposed_)
                    runInBackground(s->pairing.id);
            });
        });
}

// The watch stays dead until `apply` drops the schedule and arms it again;
// the pairing is no longer shown as watched.
void SyncCoordinator::onWatchEnded(const std::weak_ptr<Schedule>& weak, const std::string& reason) {
    const std::shared_ptr<Schedule> schedule = weak.lock();
    if (!schedule || !schedule->active)
        return;
    const std::string id = schedule->pairing.id;
    qCWarning(lcCoordinator).noquote()
        << "The folder watch of pairing" << id.c_str() << "ended:" << reason.c_str();
    schedule->watch.reset();
    removeRuntime(id);
    folderUnreachable(id);
}

void SyncCoordinator::folderUnreachable(const std::string& pairingId) {
    if (disposed_ || !knownPairing(pairingId))
        return;
    callOnError(pairingId, std::string(error_markers::kFolderUnreachableText));
}

void SyncCoordinator::runInBackground(const std::string& pairingId) {
    (void)request(pairingId, SyncTrigger::background, std::nullopt, /*reportFailure=*/true,
                  nullptr);
}

// ---- Requests and the chain ----

QFuture<SyncAdmissionResult> SyncCoordinator::syncPairing(
    const std::string& pairingId, SyncTrigger trigger,
    std::optional<std::int64_t> approvedDeleteCount) {
    return request(pairingId, trigger, approvedDeleteCount, /*reportFailure=*/false, nullptr);
}

QFuture<SyncAdmissionResult> SyncCoordinator::request(
    const std::string& pairingId, SyncTrigger trigger,
    std::optional<std::int64_t> approvedDeleteCount, bool reportFailure, EndObserver onEnded) {
    const auto refuse = [&] {
        if (onEnded)
            onEnded(nullptr);
        return QtFuture::makeReadyFuture(SyncAdmissionResult::unavailable);
    };
    if (disposed_ || gate_->isSuspendedFor(pairingId))
        return refuse();
    const Pairing* pairing = knownPairing(pairingId);
    if (!pairing || pairing->paused)
        return refuse();

    if (trigger == SyncTrigger::manual) {
        ++outstandingManual_[pairingId];
    } else {
        // Two scheduled requests may wait (one running, one behind it), so a
        // run longer than its interval is followed at once by the next; one
        // only while the user's request is outstanding, which runs anyway.
        const auto bg = outstandingBackground_.find(pairingId);
        const int outstanding = bg == outstandingBackground_.end() ? 0 : bg->second;
        const int allowance = outstandingManual_.count(pairingId) ? 1 : 2;
        if (outstanding >= allowance)
            return refuse();
        ++outstandingBackground_[pairingId];
    }

    auto r = std::make_unique<Request>();
    r->seq = ++lastAdmitted_;
    r->pairingId = pairingId;
    r->trigger = trigger;
    r->approvedDeleteCount = approvedDeleteCount;
    r->reportFailure = reportFailure;
    r->onEnded = std::move(onEnded);
    r->promise.start();
    QFuture<SyncAdmissionResult> future = r->promise.future();
    queue_.push_back(std::move(r));
    schedulePump();
    return future;
}

QFuture<void> SyncCoordinator::syncAll(SyncTrigger trigger) {
    struct All {
        std::size_t outstanding = 0;
        std::exception_ptr firstError;
        QPromise<void> promise;
    };
    auto all = std::make_shared<All>();
    all->promise.start();
    QFuture<void> future = all->promise.future();
    const std::vector<std::string> ids = knownOrder_;  // a callback may apply a new list
    // Requests end in admission order, so the first error to arrive is the
    // first in list order. One extra count holds the answer back until every
    // request has been made.
    all->outstanding = ids.size() + 1;
    const EndObserver onEnded = [all](const std::exception_ptr& error) {
        if (error && !all->firstError)
            all->firstError = error;
        if (--all->outstanding > 0)
            return;
        if (all->firstError)
            all->promise.setException(all->firstError);
        all->promise.finish();
    };
    for (const std::string& id : ids)
        (void)request(id, trigger, std::nullopt, /*reportFailure=*/false, onEnded);
    onEnded(nullptr);
    return future;
}

QFuture<void> SyncCoordinator::whenIdle() {
    if (lastEnded_ >= lastAdmitted_)
        return QtFuture::makeReadyFuture();
    QPromise<void> promise;
    promise.start();
    QFuture<void> future = promise.future();
    idleWaiters_.emplace_back(lastAdmitted_, std::move(promise));
    return future;
}

// A request's run never starts inside its caller: the chain moves on from
// the event loop.
void SyncCoordinator::schedulePump() {
    if (pumpScheduled_)
        return;
    pumpScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pumpScheduled_ = false;
            pump();
        },
        Qt::QueuedConnection);
}

// Requests that end at once (refused at their turn, a callback that throws)
// are ended in this loop rather than by recursion.
void SyncCoordinator::pump() {
    if (pumping_)
        return;
    pumping_ = true;
    while (!current_ && !queue_.empty())
        startNext();
    pumping_ = false;
}

void SyncCoordinator::startNext() {
    current_ = std::move(queue_.front());
    queue_.pop_front();
    const std::string id = current_->pairingId;
    const Pairing* pairing = knownPairing(id);
    // The gate is not looked at again: the controller does that itself.
    if (disposed_ || !pairing || pairing->paused) {
        endCurrent(SyncAdmissionResult::unavailable, nullptr);
        return;
    }
    QFuture<bool> run;
    try {
        run = current_->approvedDeleteCount
                  ? callbacks_.runSyncApproved(id, *current_->approvedDeleteCount)
                  : callbacks_.runSync(id);
    } catch (...) {
        endCurrent(std::nullopt, std::current_exception());
        return;
    }
    whenFinished(run, this, [this](QFuture<bool> finished) { onRunFinished(finished); });
}

void SyncCoordinator::onRunFinished(QFuture<bool> run) {
    if (!current_)
        return;
    bool ran = false;
    try {
        // A run without a result: the callback's promise was dropped unanswered.
        ran = resultOrCancelled(run);  // throw the run's failure
    } catch (...) {
        endCurrent(std::nullopt, std::current_exception());
        pump();
        return;
    }
    if (current_->trigger != SyncTrigger::background || !ran ||
        !callbacks_.onBackgroundRunComplete) {
        endCurrent(SyncAdmissionResult::completed, nullptr);
        pump();
        return;
    }
    // The notification rule reads the outcome of the run it follows, so the
    // next request waits for it; its failure changes nothing.
    QFuture<void> done;
    try {
        done = callbacks_.onBackgroundRunComplete(current_->pairingId);
    } catch (...) {
        qCWarning(lcCoordinator).noquote()
            << "After a scheduled run:" << errorText(std::current_exception()).c_str();
        endCurrent(SyncAdmissionResult::completed, nullptr);
        pump();
        return;
    }
    whenFinished(done, this, [this](QFuture<void> finished) {
        try {
            finished.waitForFinished();
        } catch (...) {
            qCWarning(lcCoordinator).noquote()
                << "After a scheduled run:" << errorText(std::current_exception()).c_str();
        }
        endCurrent(SyncAdmissionResult::completed, nullptr);
        pump();
    });
}

// Releases the reservation, then answers: the request's own future, the
// scheduled request's error, syncAll, and whoever waits for an idle chain.
void SyncCoordinator::endCurrent(std::optional<SyncAdmissionResult> result,
                                 std::exception_ptr error) {
    const std::unique_ptr<Request> r = std::move(current_);
    release(*r);
    lastEnded_ = r->seq;
    if (error) {
        if (r->reportFailure)
            callOnError(r->pairingId, errorText(error));
        r->promise.setException(error);
    } else {
        r->promise.addResult(*result);
    }
    r->promise.finish();
    if (r->onEnded)
        r->onEnded(error);
    answerIdleWaiters();
}

void SyncCoordinator::release(const Request& r) {
    auto& counts = r.trigger == SyncTrigger::manual ? outstandingManual_ : outstandingBackground_;
    const auto it = counts.find(r.pairingId);
    if (it != counts.end() && --it->second <= 0)
        counts.erase(it);
}

void SyncCoordinator::answerIdleWaiters() {
    while (!idleWaiters_.empty() && idleWaiters_.front().first <= lastEnded_) {
        QPromise<void> promise = std::move(idleWaiters_.front().second);
        idleWaiters_.pop_front();
        promise.finish();
    }
}

void SyncCoordinator::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    auto schedules = std::move(schedules_);
    schedules_.clear();
    for (auto& [id, schedule] : schedules)
        schedule->cancel();
    runtimes_.clear();
    outstandingManual_.clear();
    outstandingBackground_.clear();
    known_.clear();
    knownOrder_.clear();
}

// ---- Runtimes and helpers ----

const Pairing* SyncCoordinator::knownPairing(const std::string& pairingId) const {
    const auto it = known_.find(pairingId);
    return it == known_.end() ? nullptr : &it->second;
}

void SyncCoordinator::setRuntime(const std::string& pairingId, const ScheduleRuntime& runtime) {
    const auto it = runtimes_.find(pairingId);
    if (it != runtimes_.end() && it->second == runtime)
        return;
    runtimes_.insert_or_assign(pairingId, runtime);
    publishRuntime();
}

void SyncCoordinator::removeRuntime(const std::string& pairingId) {
    if (runtimes_.erase(pairingId) > 0)
        publishRuntime();
}

void SyncCoordinator::publishRuntime() {
    if (disposed_)
        return;
    ++revision_;
    emit scheduleRuntimeChanged(revision_);
}

void SyncCoordinator::callOnError(const std::string& pairingId, const std::string& message) {
    guarded("Reporting an error of a pairing", [&] { callbacks_.onError(pairingId, message); });
}

}  // namespace wendlemark
