#include "services/sync/provider_workers.h"

#include <QPromise>
#include <exception>
#include <optional>
#include <stop_token>
#include <utility>

#include "data/failed_future.h"
#include "index/sqlite_index_store.h"
#include "services/when_finished.h"

namespace wendlemark {
namespace {

constexpr const char* kConnectionTestWorker = "conn-test";
constexpr const char* kResolutionWorkerPrefix = "resolve-";

// The provider of one piece of work, disposed of however the work ends.
class ScopedProvider {
public:
    ScopedProvider(const ProviderFactory& factory, const ProviderSpec& spec)
        : provider_(factory.buildProvider(spec)) {}  // throw
    ~ScopedProvider() { ProviderFactory::disposeProvider(std::move(provider_)); }
    ScopedProvider(const ScopedProvider&) = delete;
    ScopedProvider& operator=(const ScopedProvider&) = delete;
    RemoteProvider& operator*() const { return *provider_; }

private:
    std::unique_ptr<RemoteProvider> provider_;
};

// Runs `work` and lets only a WorkerError with the text of its failure out:
// the exception object itself stays on the worker.
template <typename T, typename Work>
T reportingText(Work&& work) {
    try {
        return work();
    } catch (...) {
        throw WorkerError(errorText(std::current_exception()));
    }
}

}  // namespace

ProviderWorkers::ProviderWorkers(WorkerRegistry& workers, ProviderFactory factory,
                                 std::shared_ptr<SyncAdmissionGate> gate,
                                 PairingIdle whenPairingIdle, QObject* parent)
    : QObject(parent),
      workers_(workers),
      factory_(std::move(factory)),
      gate_(std::move(gate)),
      whenPairingIdle_(std::move(whenPairingIdle)) {
    if (!gate_)
        throw ArgumentError("must not be null", "gate", std::string());
}

QFuture<void> ProviderWorkers::testConnection(ProviderSpec spec, std::stop_source source) {
    std::function<void(std::stop_token)> work = [factory = factory_,
                                                 spec = std::move(spec)](std::stop_token stop) {
        reportingText<void>([&] { factory.testProviderConnection(spec, stop); });  // throw
    };
    return workers_.run<void>(kConnectionTestWorker, std::move(work), std::move(source));
}

QFuture<void> ProviderWorkers::checkHostKey(ProviderSpec spec, std::stop_source source) {
    std::function<void(std::stop_token)> work = [factory = factory_,
                                                 spec = std::move(spec)](std::stop_token stop) {
        reportingText<void>([&] { factory.checkHostKey(spec, stop); });  // throw
    };
    return workers_.run<void>(kConnectionTestWorker, std::move(work), std::move(source));
}

QFuture<ConflictResolutionResult> ProviderWorkers::runConflictResolution(
    ConflictResolutionRequest request) {
    const std::string pairingId = request.pairingId;
    std::shared_ptr<SyncAdmissionGate::Hold> hold;
    QFuture<void> idle;
    try {
        hold = std::make_shared<SyncAdmissionGate::Hold>(
            gate_->suspendPairing(pairingId));  // throw ArgumentError
        idle = whenPairingIdle_ ? whenPairingIdle_(pairingId) : QtFuture::makeReadyFuture();
    } catch (...) {
        // Whether a run is under way cannot be told: touch nothing.
        return failedFuture<ConflictResolutionResult>(std::current_exception());
    }
    auto promise = std::make_shared<QPromise<ConflictResolutionResult>>();
    promise->start();
    QFuture<ConflictResolutionResult> result = promise->future();

    std::function<ConflictResolutionResult(std::stop_token)> work =
        [factory = factory_, request = std::move(request)](std::stop_token stop) {
            return reportingText<ConflictResolutionResult>([&] {
                std::optional<SqliteIndexStore> store;
                if (!request.indexDbPath.empty())
                    store.emplace(request.indexDbPath);  // throw SqliteError
                std::optional<ResolutionIndex> index;
                if (store)
                    index.emplace(ResolutionIndex{*store, request.pairingId});
                ConflictResolutionResult resolved;
                {
                    ScopedProvider provider(factory, request.spec);  // throw
                    resolved =
                        ConflictResolver::resolveAll(request.choices, request.localRoot, *provider,
                                                     request.rows, index ? &*index : nullptr, stop);
                }
                if (store)
                    store->close();
                return resolved;
            });
        };
    // The hold travels with the callbacks: released when the work has ended,
    // and also when this object goes first and drops them. Whatever became of
    // the wait (a controller replaced meanwhile cancels it), the pairing's
    // run has ended or was never there.
    whenFinished(idle, this,
                 [this, hold, promise, name = kResolutionWorkerPrefix + pairingId,
                  work = std::move(work)](const QFuture<void>&) mutable {
                     QFuture<ConflictResolutionResult> done = workers_.run(name, std::move(work));
                     whenFinished(done, this,
                                  [hold, promise](QFuture<ConflictResolutionResult> finished) {
                                      hold->release();
                                      settleWith(*promise, finished);
                                  });
                 });
    return result;
}

}  // namespace wendlemark
