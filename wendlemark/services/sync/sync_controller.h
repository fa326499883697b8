// One pairing's sync controller: its live status, its runs and previews
// through the sync runner, and the record of every outcome in the
// application database.
//
// Threads. Main thread only; the runner's events arrive from the event loop.
//
// One at a time. A sync and a preview of the pairing exclude each other: a
// request that finds one in progress is refused at once, never queued.
// Controllers of different pairings are independent; that only one sync
// runs at a time is the coordinator's doing.
//
// Failures. Nothing a run does escapes syncNow: a failure becomes a stored
// `failed` report and StatusError with the first line of the error's text
// form (at most 200 UTF-16 units, its kind's prefix kept). Only a failure to
// store that report reaches the caller, through the future. No exception
// leaves a callback of the event loop.
//
// Records. A run records its start when it starts and its end (the report,
// with its conflict rows) when it ends, in one transaction that also removes
// the start: a start still recorded later is a run that was cut short, which
// AppDatabase::recordInterruptedRuns turns into a failed report. Reports and
// conflict rows are written only while the pairing is still stored: a
// pairing removed during its run gets no rows. Records are written before
// the status that announces them, so a view that re-reads the database when
// the status changes finds them.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/app_database.h"
#include "data/filter_rule_record.h"
#include "data/pairing.h"
#include "model/sync_plan.h"
#include "services/sync/pairing_status.h"
#include "services/sync/provider_factory.h"
#include "services/sync/sync_admission.h"
#include "services/sync/sync_runner.h"

namespace wendlemark {

// The texts a controller stores and shows, besides the errors' own.
namespace sync_controller_messages {
// A run whose stream ended without a report, a delete-guard stop or an
// error; stored as the state error's text form.
inline constexpr std::string_view kEndedWithoutResult = "Sync ended without a result";
// A credential lookup that was abandoned before it answered.
inline constexpr std::string_view kSpecLookupCancelled =
    "Reading the account's credentials was cancelled";
}  // namespace sync_controller_messages

// Everything a controller works with. The pointers must outlive the
// controller; the functions are called on the main thread.
struct ControllerDeps {
    // Refuses runs and previews while a setup import (or a resolution of the
    // pairing's conflicts) holds it. Required.
    SyncAdmissionGate* gate = nullptr;
    // The pairing with that id in the current pairing list, none when it is
    // not stored. Required.
    std::function<std::optional<Pairing>(const std::string& pairingId)> findPairing;
    // The pairing's provider specification, credentials included, or none
    // when its account or their credentials are missing. Required.
    std::function<QFuture<std::optional<ProviderSpec>>(const std::string& pairingId)> resolveSpec;
    // Carries out runs and previews. Required.
    SyncRunner* runner = nullptr;
    // Where reports and conflicts are stored. Required.
    AppDatabase* database = nullptr;
    // Path of the sync index database file.
    std::string indexDbPath;
    // The pairing's stored filter rules, in stored order; by default the
    // database's.
    std::function<std::vector<FilterRuleRecord>(const std::string& pairingId)> filterRules;
    // The device name that names conflict copies, read for every run; by
    // default the stored settings'.
    std::function<std::string()> deviceName;
    // Now, in milliseconds since the epoch; by default the system clock.
    std::function<std::int64_t()> nowMs;
    // Called after a completed run stored its conflicts, so the open-conflict
    // counts can be read again. Optional.
    std::function<void()> conflictsChanged;
    // Called when a run or preview of the pairing ends: with its failure's
    // text, none when it reached the storage without one. What the
    // pairing's account last did, for the account's standing. Optional.
    std::function<void(const std::string& pairingId, const std::optional<std::string>& failure)>
        outcome;
};

class SyncController : public QObject {
    Q_OBJECT

public:
    // Starts in StatusIdle with the pairing's newest stored report.
    // throw ArgumentError (a required collaborator missing), what
    // AppDatabase::lastReport throws
    SyncController(std::string pairingId, ControllerDeps deps, QObject* parent = nullptr);
    // The same, starting with `lastReport`: the pairing's newest stored
    // report as the caller has just read it (none: it has no report).
    // throw ArgumentError (a required collaborator missing)
    SyncController(std::string pairingId, ControllerDeps deps, std::optional<SyncReport> lastReport,
                   QObject* parent = nullptr);
    // Cancels a run in progress (its worker still cleans up) and completes
    // whenIdle(); futures still pending are cancelled.
    ~SyncController() override;
    SyncController(const SyncController&) = delete;
    SyncController& operator=(const SyncController&) = delete;

    const std::string& pairingId() const noexcept { return pairingId_; }
    const PairingStatus& status() const noexcept { return status_; }
    // A sync or preview of this controller is in progress.
    bool isRunning() const noexcept { return running_; }
    // When the newest run that synced the pairing's files (ok or partial)
    // started, none when none did: what "Last sync" shows, which a failed
    // or stopped run since then does not change.
    std::optional<std::int64_t> lastSyncedAtMs() const noexcept { return lastSyncedAtMs_; }

    // Runs the pairing now. True when the controller ran it or recorded a
    // failure for it; false when it did nothing (gate held, a run or preview
    // in progress, pairing unknown or paused). Fails only when storing a
    // failed report failed.
    QFuture<bool> syncNow(std::optional<std::int64_t> approvedDeleteCount = std::nullopt);
    // The run itself, for a resolved pairing and specification; completes
    // when the run has ended. Does not look at the gate or the running flag.
    // Fails only when storing a failed report failed.
    QFuture<void> syncNowWith(const Pairing& pairing, const ProviderSpec& spec,
                              std::optional<std::int64_t> approvedDeleteCount,
                              std::int64_t startedAtMs);
    // A run that stops after the plan and changes nothing; the plan, or none
    // when refused or failed. Stores nothing; changes the status only on a
    // failure. A paused pairing is previewed like any other.
    QFuture<std::optional<SyncPlan>> preview();
    // The preview itself; never fails.
    QFuture<std::optional<SyncPlan>> previewWith(const Pairing& pairing, const ProviderSpec& spec);
    // StatusError(message), unshortened; stores nothing.
    void recordError(const std::string& message);
    // Completes when the run or preview in progress ends, at once when none is.
    QFuture<void> whenIdle() const;

    // A run's progress (a syncing status followed by another) is announced
    // at most once per this interval, the first change at once and the
    // newest state at its end; status() itself is always the newest. Every
    // other change is announced at once.
    static constexpr int kProgressNoticeMs = 50;

signals:
    void statusChanged();

private:
    struct Run;
    using RunPtr = std::shared_ptr<Run>;

    std::optional<std::int64_t> lastSyncedOf(const std::optional<SyncReport>& last);
    bool begin();
    void finish();
    void setStatus(PairingStatus status);
    void setSyncing(const Run& run, const std::string* path);
    void announceProgress();
    std::int64_t nowMs() const;
    bool isStillStored() const;

    void startSync(const Pairing& pairing, const ProviderSpec& spec,
                   std::optional<std::int64_t> approvedDeleteCount, std::int64_t startedAtMs,
                   std::function<void(std::exception_ptr)> onEnded);
    void startPreview(const Pairing& pairing, const ProviderSpec& spec,
                      std::function<void(std::optional<SyncPlan>)> onEnded);
    SyncRunRequest requestFor(const Pairing& pairing, const ProviderSpec& spec) const;
    SyncRunListener listenerFor(const RunPtr& run);
    void onEvent(const RunPtr& run, const SyncEvent& event);
    void onDone(const RunPtr& run);
    void failRun(const RunPtr& run, const std::string& errorText);
    void endRun(const RunPtr& run, std::exception_ptr recordingError);

    // Each stores the run's end with its report, which also removes the
    // record of the run under way.
    void tellOutcome(const std::optional<std::string>& failure);
    void storeAttention(Run& run, const SyncPlan& plan);
    void storeCompleted(Run& run, const SyncReport& report);
    // throw what AppDatabase::recordRunEnd throws
    void recordFailure(const std::string& errorText, std::int64_t startedAtMs,
                       std::optional<std::int64_t> runRecord = std::nullopt);
    void previewFailed(const std::string& errorText);

    std::string pairingId_;
    ControllerDeps deps_;
    PairingStatus status_;
    std::optional<std::int64_t> lastSyncedAtMs_;
    bool running_ = false;
    std::unique_ptr<QPromise<void>> runEnd_;
    std::set<RunPtr> runs_;
    // Progress changed since it was last announced, while the interval runs.
    QTimer progressNotice_;
    bool progressPending_ = false;
};

}  // namespace wendlemark
