#include "services/sync/sync_controller.h"

#include <QLoggingCategory>
#include <QString>
#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "services/overloaded.h"
#include "services/sync/account_refusal.h"
#include "services/sync/attention_note.h"
#include "services/sync/pairing_run_config.h"
#include "services/sync/short_error_text.h"
#include "services/when_finished.h"
#include "util/clock.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcController, "wendlemark.controller", QtInfoMsg)

// The longest error text a controller stores or shows, in UTF-16 units.
constexpr std::size_t kErrorTextUnits = 200;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

template <typename T>
QFuture<T> readyFuture(T value) {
    return QtFuture::makeReadyFuture(std::move(value));
}

// The resolved specification; a failed lookup rethrows its error.
std::optional<ProviderSpec> specOf(QFuture<std::optional<ProviderSpec>> future) {
    return resultOrCancelled(
        future, StateError(std::string(sync_controller_messages::kSpecLookupCancelled)));
}

// What a transfer under way has moved, as its latest progress says: a new
// attempt starts again from 0, and no operation counts more than its size.
void setMoving(std::map<std::string, std::int64_t>& moving, std::int64_t& sum, const SyncOp& op,
               std::int64_t bytes) {
    const std::int64_t now =
        std::clamp<std::int64_t>(bytes, 0, std::max<std::int64_t>(op.sizeBytes, 0));
    const auto it = moving.try_emplace(op.relPath, 0).first;
    sum += now - it->second;
    it->second = now;
}

// A run that synced the pairing's files, some of them perhaps failing.
bool synced(const SyncReport& report) {
    return report.status == SyncStatus::ok || report.status == SyncStatus::partial;
}

void endMoving(std::map<std::string, std::int64_t>& moving, std::int64_t& sum, const SyncOp& op) {
    const auto it = moving.find(op.relPath);
    if (it == moving.end())
        return;
    sum -= it->second;
    moving.erase(it);
}

}  // namespace

// One run or preview handed to the runner.
struct SyncController::Run {
    bool preview = false;
    std::int64_t startedAtMs = 0;
    // The database's record of this run under way, until its end is stored.
    std::optional<std::int64_t> runRecord;
    std::int64_t done = 0;
    std::int64_t total = 0;
    // The plan's bytes, those of the finished operations, and what each
    // transfer under way has moved in its current attempt (at most its
    // operation's size), by path.
    std::int64_t bytesTotal = 0;
    std::int64_t bytesFinished = 0;
    std::map<std::string, std::int64_t> bytesMoving;
    std::int64_t bytesMovingSum = 0;
    // A report, a delete-guard stop or an error arrived.
    bool hasResult = false;
    // A preview's plan: that of the last PlanReady.
    std::optional<SyncPlan> plan;
    SyncRunHandle handle;
    bool ended = false;
    std::function<void(std::exception_ptr)> onSyncEnded;
    std::function<void(std::optional<SyncPlan>)> onPreviewEnded;
};

SyncController::SyncController(std::string pairingId, ControllerDeps deps, QObject* parent)
    : SyncController(std::move(pairingId), std::move(deps), std::nullopt, parent) {
    std::optional<SyncReport> last = deps_.database->lastReport(pairingId_);
    lastSyncedAtMs_ = lastSyncedOf(last);
    status_ = StatusIdle{std::move(last)};
}

std::optional<std::int64_t> SyncController::lastSyncedOf(const std::optional<SyncReport>& last) {
    if (!last)
        return std::nullopt;
    if (synced(*last))
        return last->startedAtMs;
    // The newest run did not sync: the log tells when one last did.
    try {
        return deps_.database->lastSyncedAtMs(pairingId_);
    } catch (...) {
        qCWarning(lcController).noquote()
            << "the last sync of" << qs(pairingId_)
            << "could not be read:" << qs(errorText(std::current_exception()));
        return std::nullopt;
    }
}

SyncController::SyncController(std::string pairingId, ControllerDeps deps,
                               std::optional<SyncReport> lastReport, QObject* parent)
    : QObject(parent), pairingId_(std::move(pairingId)), deps_(std::move(deps)) {
    progressNotice_.setSingleShot(true);
    progressNotice_.setInterval(kProgressNoticeMs);
    connect(&progressNotice_, &QTimer::timeout, this, [this] {
        if (!std::exchange(progressPending_, false))
            return;
        // The interval starts again, so that a steady stream of progress is
        // announced once per interval.
        progressNotice_.start();
        emit statusChanged();
    });
    if (!deps_.gate || !deps_.findPairing || !deps_.resolveSpec || !deps_.runner || !deps_.database)
        throw ArgumentError(
            "A sync controller needs a gate, a pairing lookup, a specification "
            "lookup, a runner and a database");
    lastSyncedAtMs_ = lastSyncedOf(lastReport);
    status_ = StatusIdle{std::move(lastReport)};
}

SyncController::~SyncController() {
    const std::set<RunPtr> runs = std::exchange(runs_, {});
    for (const RunPtr& run : runs) {
        run->ended = true;
        run->handle.cancel();
    }
    if (runEnd_)
        runEnd_->finish();
}

bool SyncController::begin() {
    if (running_)
        return false;
    running_ = true;
    runEnd_ = std::make_unique<QPromise<void>>();
    runEnd_->start();
    return true;
}

void SyncController::finish() {
    running_ = false;
    if (auto runEnd = std::exchange(runEnd_, nullptr))
        runEnd->finish();
}

QFuture<void> SyncController::whenIdle() const {
    return runEnd_ ? runEnd_->future() : QtFuture::makeReadyFuture();
}

void SyncController::setStatus(PairingStatus status) {
    status_ = std::move(status);
    // Announced now, with whatever progress was still waiting.
    progressNotice_.stop();
    progressPending_ = false;
    emit statusChanged();
}

// A run sends two or three events per operation, thousands a second: each
// announcement re-evaluates what the screens show of the status, so they
// hear of progress at the pace they can show it.
void SyncController::announceProgress() {
    if (progressNotice_.isActive()) {
        progressPending_ = true;
        return;
    }
    progressNotice_.start();
    emit statusChanged();
}

void SyncController::setSyncing(const Run& run, const std::string* path) {
    const std::int64_t bytesDone = std::min(run.bytesTotal, run.bytesFinished + run.bytesMovingSum);
    // Updated in place: a run sends two or three of these per operation, and
    // the path's buffer can then be reused instead of allocated each time.
    if (auto* syncing = std::get_if<StatusSyncing>(&status_)) {
        syncing->done = run.done;
        syncing->total = run.total;
        if (!path)
            syncing->currentPath.reset();
        else if (syncing->currentPath)
            *syncing->currentPath = *path;
        else
            syncing->currentPath.emplace(*path);
        syncing->bytesDone = bytesDone;
        syncing->bytesTotal = run.bytesTotal;
        announceProgress();
        return;
    }
    setStatus(StatusSyncing{run.done, run.total,
                            path ? std::optional<std::string>(*path) : std::nullopt, bytesDone,
                            run.bytesTotal});
}

void SyncController::recordError(const std::string& message) {
    setStatus(StatusError{message});
}

std::int64_t SyncController::nowMs() const {
    if (deps_.nowMs)
        return deps_.nowMs();
    return currentTimeMs();
}

bool SyncController::isStillStored() const {
    return deps_.findPairing(pairingId_).has_value();
}

QFuture<bool> SyncController::syncNow(std::optional<std::int64_t> approvedDeleteCount) {
    if (deps_.gate->isSuspendedFor(pairingId_)) {
        qCDebug(lcController).noquote() << "sync of" << qs(pairingId_) << "refused: runs are held";
        return readyFuture(false);
    }
    if (!begin()) {
        qCDebug(lcController).noquote()
            << "sync of" << qs(pairingId_) << "refused: already running";
        return readyFuture(false);
    }
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    const std::int64_t startedAtMs = nowMs();

    // Whatever went wrong before or around the run becomes a failed report;
    // only a failure to store that reaches the caller.
    auto failed = [this, promise, startedAtMs](const std::string& text) {
        try {
            recordFailure(text, startedAtMs);
        } catch (...) {
            finish();
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        finish();
        promise->addResult(true);
        promise->finish();
    };
    auto answerWith = [this, promise](bool value) {
        finish();
        promise->addResult(value);
        promise->finish();
    };

    std::optional<Pairing> pairing;
    try {
        pairing = deps_.findPairing(pairingId_);
    } catch (...) {
        failed(errorText(std::current_exception()));
        return answer;
    }
    if (!pairing) {
        answerWith(false);
        return answer;
    }
    QFuture<std::optional<ProviderSpec>> lookup;
    try {
        lookup = deps_.resolveSpec(pairingId_);
    } catch (...) {
        failed(errorText(std::current_exception()));
        return answer;
    }
    whenFinished(lookup, this,
                 [this, pairing = *pairing, approvedDeleteCount, startedAtMs, failed,
                  answerWith](QFuture<std::optional<ProviderSpec>> resolved) {
                     try {
                         const std::optional<ProviderSpec> spec = specOf(resolved);
                         if (!spec) {
                             // Decided here, by this call's own lookup, not by reading
                             // the status back: a StatusError may have other causes.
                             failed(std::string(error_markers::kAccountCredentialsMissingText));
                             return;
                         }
                         if (pairing.paused) {
                             answerWith(false);
                             return;
                         }
                         startSync(pairing, *spec, approvedDeleteCount, startedAtMs,
                                   [failed, answerWith](std::exception_ptr recordingError) {
                                       if (!recordingError) {
                                           answerWith(true);
                                           return;
                                       }
                                       try {
                                           std::rethrow_exception(recordingError);
                                       } catch (...) {
                                           failed(errorText(std::current_exception()));
                                       }
                                   });
                     } catch (...) {
                         failed(errorText(std::current_exception()));
                     }
                 });
    return answer;
}

QFuture<void> SyncController::syncNowWith(const Pairing& pairing, const ProviderSpec& spec,
                                          std::optional<std::int64_t> approvedDeleteCount,
                                          std::int64_t startedAtMs) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> ended = promise->future();
    startSync(pairing, spec, approvedDeleteCount, startedAtMs,
              [promise](std::exception_ptr recordingError) {
                  if (recordingError)
                      promise->setException(recordingError);
                  promise->finish();
              });
    return ended;
}

QFuture<std::optional<SyncPlan>> SyncController::preview() {
    using Answer = std::optional<SyncPlan>;
    if (deps_.gate->isSuspendedFor(pairingId_) || !begin())
        return readyFuture(Answer());
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> answer = promise->future();
    auto answerWith = [this, promise](Answer plan) {
        finish();
        promise->addResult(std::move(plan));
        promise->finish();
    };

    std::optional<Pairing> pairing;
    try {
        pairing = deps_.findPairing(pairingId_);
    } catch (...) {
        previewFailed(errorText(std::current_exception()));
        answerWith(std::nullopt);
        return answer;
    }
    if (!pairing) {
        answerWith(std::nullopt);
        return answer;
    }
    QFuture<std::optional<ProviderSpec>> lookup;
    try {
        lookup = deps_.resolveSpec(pairingId_);
    } catch (...) {
        previewFailed(errorText(std::current_exception()));
        answerWith(std::nullopt);
        return answer;
    }
    whenFinished(
        lookup, this,
        [this, pairing = *pairing, answerWith](QFuture<std::optional<ProviderSpec>> resolved) {
            try {
                const std::optional<ProviderSpec> spec = specOf(resolved);
                if (!spec) {
                    setStatus(
                        StatusError{std::string(error_markers::kAccountCredentialsMissingText)});
                    answerWith(std::nullopt);
                    return;
                }
                startPreview(pairing, *spec, answerWith);
            } catch (...) {
                previewFailed(errorText(std::current_exception()));
                answerWith(std::nullopt);
            }
        });
    return answer;
}

QFuture<std::optional<SyncPlan>> SyncController::previewWith(const Pairing& pairing,
                                                             const ProviderSpec& spec) {
    auto promise = std::make_shared<QPromise<std::optional<SyncPlan>>>();
    promise->start();
    QFuture<std::optional<SyncPlan>> answer = promise->future();
    startPreview(pairing, spec, [promise](std::optional<SyncPlan> plan) {
        promise->addResult(std::move(plan));
        promise->finish();
    });
    return answer;
}

SyncRunRequest SyncController::requestFor(const Pairing& pairing, const ProviderSpec& spec) const {
    // Both can fail: a stored rule that no longer validates fails the run
    // before any worker starts.
    std::vector<FilterRuleRecord> rules = deps_.filterRules
                                              ? deps_.filterRules(pairing.id)
                                              : deps_.database->listFilterRules(pairing.id);
    const std::string deviceName =
        deps_.deviceName ? deps_.deviceName() : deps_.database->loadSettings().deviceName;
    SyncRunRequest request;
    request.pairing = pairingConfigFor(pairing, rules, deviceName);
    request.remote = spec;
    request.indexDbPath = deps_.indexDbPath;
    request.concurrency = runConcurrencyFor(pairing.concurrency);
    return request;
}

SyncRunListener SyncController::listenerFor(const RunPtr& run) {
    // The controller cancels its runs before it goes, so `this` outlives
    // every call; the weak pointer drops calls for a run already ended.
    std::weak_ptr<Run> weak = run;
    SyncRunListener listener;
    listener.onEvent = [this, weak](const SyncEvent& event) {
        if (auto live = weak.lock())
            onEvent(live, event);
    };
    listener.onError = [this, weak](const std::exception& error) {
        if (auto live = weak.lock())
            failRun(live, errorText(error));
    };
    listener.onDone = [this, weak]() {
        if (auto live = weak.lock())
            onDone(live);
    };
    return listener;
}

void SyncController::startSync(const Pairing& pairing, const ProviderSpec& spec,
                               std::optional<std::int64_t> approvedDeleteCount,
                               std::int64_t startedAtMs,
                               std::function<void(std::exception_ptr)> onEnded) {
    auto run = std::make_shared<Run>();
    run->startedAtMs = startedAtMs;
    run->onSyncEnded = std::move(onEnded);
    runs_.insert(run);
    setStatus(StatusSyncing{});
    qCDebug(lcController).noquote() << "sync of" << qs(pairingId_) << "starts";
    // So that a run cut short by a quit, a crash or a power loss still
    // leaves its trace; without the record the run goes ahead all the same.
    try {
        if (isStillStored())
            run->runRecord = deps_.database->insertRunStart(pairingId_, startedAtMs);
    } catch (...) {
        qCWarning(lcController).noquote()
            << "the start of the sync of" << qs(pairingId_)
            << "could not be recorded:" << qs(errorText(std::current_exception()));
    }
    try {
        SyncRunRequest request = requestFor(pairing, spec);
        request.approvedDeleteCount = approvedDeleteCount;
        run->handle = deps_.runner->run(std::move(request), listenerFor(run));
    } catch (...) {
        failRun(run, errorText(std::current_exception()));
    }
}

void SyncController::startPreview(const Pairing& pairing, const ProviderSpec& spec,
                                  std::function<void(std::optional<SyncPlan>)> onEnded) {
    auto run = std::make_shared<Run>();
    run->preview = true;
    run->onPreviewEnded = std::move(onEnded);
    runs_.insert(run);
    qCDebug(lcController).noquote() << "preview of" << qs(pairingId_) << "starts";
    try {
        SyncRunRequest request = requestFor(pairing, spec);
        request.previewOnly = true;
        run->handle = deps_.runner->run(std::move(request), listenerFor(run));
    } catch (...) {
        failRun(run, errorText(std::current_exception()));
    }
}

void SyncController::onEvent(const RunPtr& run, const SyncEvent& event) {
    if (run->ended)
        return;
    if (run->preview) {
        if (const auto* ready = std::get_if<PlanReady>(&event))
            run->plan = ready->plan;
        return;
    }
    try {
        std::visit(
            Overloaded{
                [](const ScanStarted&) {},
                [](const ScanCompleted&) {},
                [&](const PlanReady& e) {
                    run->total = static_cast<std::int64_t>(e.plan.ops().size());
                    run->bytesTotal = std::max<std::int64_t>(e.plan.totalBytes(), 0);
                    setStatus(StatusSyncing{0, run->total, std::nullopt, 0, run->bytesTotal});
                },
                [&](const OpStarted& e) { setSyncing(*run, &e.op.relPath); },
                [&](const OpProgress& e) {
                    setMoving(run->bytesMoving, run->bytesMovingSum, e.op, e.bytesDone);
                    setSyncing(*run, &e.op.relPath);
                },
                [&](const OpCompleted& e) {
                    ++run->done;
                    endMoving(run->bytesMoving, run->bytesMovingSum, e.op);
                    run->bytesFinished += std::max<std::int64_t>(e.op.sizeBytes, 0);
                    setSyncing(*run, nullptr);
                },
                [&](const OpFailed& e) {
                    // Counted as done, its bytes too; the status changes with
                    // the next event.
                    ++run->done;
                    endMoving(run->bytesMoving, run->bytesMovingSum, e.op);
                    run->bytesFinished += std::max<std::int64_t>(e.op.sizeBytes, 0);
                },
                [&](const NeedsAttention& e) {
                    run->hasResult = true;
                    storeAttention(*run, e.plan);
                    setStatus(StatusAttention{e.plan});
                },
                [&](const CycleCompleted& e) {
                    run->hasResult = true;
                    storeCompleted(*run, e.report);
                    if (synced(e.report))
                        lastSyncedAtMs_ = e.report.startedAtMs;
                    setStatus(StatusIdle{e.report});
                },
            },
            event);
    } catch (...) {
        failRun(run, errorText(std::current_exception()));
    }
}

void SyncController::onDone(const RunPtr& run) {
    if (run->ended)
        return;
    if (run->preview) {
        const std::optional<SyncPlan> plan = std::move(run->plan);
        run->ended = true;
        runs_.erase(run);
        qCDebug(lcController).noquote() << "preview of" << qs(pairingId_) << "ended";
        if (plan)
            tellOutcome(std::nullopt);
        run->onPreviewEnded(plan);
        return;
    }
    if (!run->hasResult) {
        // Never left syncing: a stream that ends with nothing to show for
        // it is a failure of its own.
        failRun(run, StateError(std::string(sync_controller_messages::kEndedWithoutResult)).text());
        return;
    }
    endRun(run, nullptr);
}

void SyncController::failRun(const RunPtr& run, const std::string& errorText) {
    if (run->ended)
        return;
    // Stopping at the error: the stream is cancelled and the worker stops.
    run->handle.cancel();
    if (run->preview) {
        previewFailed(errorText);
        run->ended = true;
        runs_.erase(run);
        run->onPreviewEnded(std::nullopt);
        return;
    }
    std::exception_ptr recordingError;
    try {
        recordFailure(errorText, run->startedAtMs, run->runRecord);
        run->runRecord.reset();
    } catch (...) {
        recordingError = std::current_exception();
    }
    endRun(run, recordingError);
}

void SyncController::endRun(const RunPtr& run, std::exception_ptr recordingError) {
    run->ended = true;
    runs_.erase(run);
    // A run whose end stored nothing because its pairing went meanwhile is
    // over all the same. One whose end could not be stored keeps its start,
    // so that the next start records it as cut short.
    if (const auto record = std::exchange(run->runRecord, std::nullopt);
        record && !recordingError) {
        try {
            deps_.database->deleteRunStart(*record);
        } catch (...) {
            qCWarning(lcController).noquote()
                << "the end of the sync of" << qs(pairingId_)
                << "could not be recorded:" << qs(errorText(std::current_exception()));
        }
    }
    qCDebug(lcController).noquote() << "sync of" << qs(pairingId_) << "ended";
    run->onSyncEnded(recordingError);
}

void SyncController::storeAttention(Run& run, const SyncPlan& plan) {
    const std::int64_t startedAtMs = run.startedAtMs;
    if (!isStillStored()) {
        qCInfo(lcController).noquote()
            << "pairing" << qs(pairingId_) << "was removed during its run; its report is dropped";
        return;
    }
    SyncReport report;
    report.pairingId = pairingId_;
    report.startedAtMs = startedAtMs;
    report.durationMs = nowMs() - startedAtMs;
    // What the dialog asks about; the note says what it would have deleted,
    // for the screens, which never show this count as files deleted.
    report.filesDeleted = plan.deleteCount();
    report.status = SyncStatus::attention;
    report.notes.push_back(attentionNote(guardedDeletesOf(plan)));
    deps_.database->recordRunEnd(pairingId_, run.runRecord, report, false);
    run.runRecord.reset();
    tellOutcome(std::nullopt);
}

void SyncController::tellOutcome(const std::optional<std::string>& failure) {
    if (!deps_.outcome)
        return;
    try {
        deps_.outcome(pairingId_, failure);
    } catch (...) {
        qCWarning(lcController).noquote()
            << "the outcome of" << qs(pairingId_)
            << "could not be passed on:" << qs(errorText(std::current_exception()));
    }
}

void SyncController::storeCompleted(Run& run, const SyncReport& report) {
    if (!isStillStored()) {
        qCInfo(lcController).noquote()
            << "pairing" << qs(pairingId_)
            << "was removed during its run; its report and conflicts are dropped";
        return;
    }
    deps_.database->recordRunEnd(pairingId_, run.runRecord, report, true);
    run.runRecord.reset();
    tellOutcome(accountOutcomeOf(report.failures));
    if (deps_.conflictsChanged)
        deps_.conflictsChanged();
}

void SyncController::recordFailure(const std::string& errorText, std::int64_t startedAtMs,
                                   std::optional<std::int64_t> runRecord) {
    const std::string text = shortErrorText(errorText, kErrorTextUnits);
    qCInfo(lcController).noquote() << "sync of" << qs(pairingId_) << "failed:" << qs(text);
    SyncReport report;
    report.pairingId = pairingId_;
    report.startedAtMs = startedAtMs;
    report.durationMs = nowMs() - startedAtMs;
    report.status = SyncStatus::failed;
    report.failures.push_back(FileFailure{"", text});
    try {
        if (isStillStored())
            deps_.database->recordRunEnd(pairingId_, runRecord, report, false);
    } catch (...) {
        // Not left syncing even when the report cannot be stored.
        setStatus(StatusError{text});
        throw;
    }
    tellOutcome(text);
    setStatus(StatusError{text});
}

void SyncController::previewFailed(const std::string& errorText) {
    const std::string text = shortErrorText(errorText, kErrorTextUnits);
    qCInfo(lcController).noquote() << "preview of" << qs(pairingId_) << "failed:" << qs(text);
    tellOutcome(text);
    setStatus(StatusError{text});
}

}  // namespace wendlemark
