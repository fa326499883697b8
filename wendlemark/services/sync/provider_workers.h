// The blocking provider work the screens ask for outside a sync run: testing
// an account's connection and resolving a pairing's conflicts. Both build a
// provider of their own on a worker of the registry, use it there and
// dispose of it in every case, so the main thread never waits on a server.
//
// Threads. Called on the main thread; results arrive there. Nothing is
// shared with a worker: it gets copies of the specification (credentials
// included, never logged) and the rows, and hands back a copied result, or
// its failure as a WorkerError carrying the error's text form. Quitting (the
// registry stopping its workers) asks the work to give up and joins it; the
// futures are then cancelled.
//
// A resolution holds its pairing's runs and previews (the admission gate's
// per-pairing hold) from the call until it has ended, whatever its outcome,
// and starts its files only once a run of that pairing already under way has
// ended, so no run scans files the resolver is moving.
#pragma once

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "data/conflict_resolution.h"
#include "data/conflict_row.h"
#include "services/sync/conflict_resolver.h"
#include "services/sync/provider_factory.h"
#include "services/sync/sync_admission.h"
#include "services/sync/worker_registry.h"
#include "util/errors.h"

namespace wendlemark {

// A failure on a worker, as it reaches the main thread: what() is the text
// form of the error raised there, unchanged.
class WorkerError : public Error {
public:
    explicit WorkerError(const std::string& text) : Error(text, text) {}
};

// One application of the user's choices to a pairing's open conflicts.
struct ConflictResolutionRequest {
    std::string pairingId;
    ProviderSpec spec;
    // The pairing's local folder.
    std::string localRoot;
    // Row id -> the choice to apply; rows without one are left alone.
    std::map<std::int64_t, ConflictResolution> choices;
    std::vector<ConflictRow> rows;
    // The sync index file, where the paths the resolution settled are
    // recorded for the pairing; empty: nothing is recorded.
    std::string indexDbPath;
};

class ProviderWorkers : public QObject {
    Q_OBJECT

public:
    // Completes when the run or preview of the pairing that is under way has
    // ended, at once when none is (the pairing's SyncController::whenIdle).
    using PairingIdle = std::function<QFuture<void>(const std::string& pairingId)>;

    // `workers` must outlive this object. Without `whenPairingIdle` a
    // resolution starts at once.
    // throw ArgumentError (no gate)
    ProviderWorkers(WorkerRegistry& workers, ProviderFactory factory,
                    std::shared_ptr<SyncAdmissionGate> gate, PairingIdle whenPairingIdle = {},
                    QObject* parent = nullptr);

    // The factory's testProviderConnection, on a worker. Fails with the
    // test's error as a WorkerError. A stop requested on (a copy of) `source`
    // ends the test promptly, wherever it is; it then fails with the
    // cancellation's text.
    QFuture<void> testConnection(ProviderSpec spec, std::stop_source source = {});
    // The factory's checkHostKey, on a worker: only the server's host key is
    // checked (and a given trustedHostKey stored), no credential is sent.
    // Fails and stops as testConnection does.
    QFuture<void> checkHostKey(ProviderSpec spec, std::stop_source source = {});

    // ConflictResolver::resolveAll of the request on a worker, with a
    // provider built there for the request's specification and the sync
    // index opened there. Fails (with a WorkerError) only when the index
    // cannot be opened or the provider cannot be built, before any file is
    // touched; a row's failure is part of the result. Fails with the gate's ArgumentError at once
    // for an empty pairing id.
    QFuture<ConflictResolutionResult> runConflictResolution(ConflictResolutionRequest request);

private:
    WorkerRegistry& workers_;
    ProviderFactory factory_;
    std::shared_ptr<SyncAdmissionGate> gate_;
    PairingIdle whenPairingIdle_;
};

}  // namespace wendlemark
