/*
 * Runs each sync on a registry worker and turns what the worker sends into calls on that run's
 * listener. A run enters the open set at once, but its worker starts from a job posted to the
 * event loop. From there each message travels through the reply port and the registry's inbox to
 * handle() on the main thread, in the order sent. Run state is touched only on that thread; the
 * worker gets copies of the request and factory. A run closes once, by done marker, escaped error,
 * failed start or cancel, and later messages are ignored.
 */
#include "services/sync/worker_sync_runner.h"

#include <QLoggingCategory>
#include <QString>
#include <optional>
#include <set>
#include <utility>

#include "engine.h"
#include "index/sqlite_index_store.h"
#include "services/overloaded.h"
#include "services/shell/shell_log.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcRunner, "wendlemark.runner", QtInfoMsg)

constexpr std::string_view kWorkerNamePrefix = "sync-";

// Takes the length from the view, which need not end in a null byte.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The worker's entry for a real run.
void isolateMain(const SyncRunRequest& args, const ProviderFactory& factory,
                 const IsolateReplyPort& port, std::stop_token stop) {
    // Outside the guarded section: a store that cannot be opened escapes the
    // worker, and no done marker follows.
    SqliteIndexStore index(args.indexDbPath);  // throw SqliteError
    // Declared outside the try so that the clean-up below reaches it after a failure too; it is
    // still null if building it threw.
    std::unique_ptr<RemoteProvider> provider;
    try {
        SyncEngine engine(index);
        provider =
            factory.buildProvider(args.remote);  // throw UnsupportedError, ArgumentError, ...
        SyncRunOptions options;
        options.previewOnly = args.previewOnly;
        options.approvedDeleteCount = args.approvedDeleteCount;
        engine.run(
            args.concurrency, args.pairing, *provider,
            [&port](const SyncEvent& event) { port.send(event); }, options, stop);
    } catch (const std::exception& e) {
        // A failure does not end the stream by itself: the clean-up still runs, and the done
        // marker after it closes the run.
        port.send(IsolateFailure{errorText(e)});
    }
    ProviderFactory::disposeProvider(std::move(provider));
    index.close();
    // Sent last, so onDone tells the listener that the provider and the index have already been
    // dealt with.
    port.send(IsolateDone{});
}

}  // namespace

// The runner holds the lasting reference; runs and posted jobs hold weak ones, so a start job
// handled after the runner is gone starts nothing.
struct WorkerSyncRunner::Core {
    WorkerRegistry& workers;
    ProviderFactory factory;
    // Keeps each run alive until close() erases it, since the handle and the reply channel refer
    // to it only weakly.
    std::set<std::shared_ptr<Run>> open;
};

// One run, on the main thread only.
struct WorkerSyncRunner::Run {
    std::weak_ptr<Core> core;
    std::string pairingId;
    SyncRunListener listener;
    std::optional<WorkerId> worker;
    // Remembers a cancel that came before the start job, when there is no worker id to stop yet;
    // start() reads it.
    bool killRequested = false;
    bool startFailed = false;
    bool closed = false;
};

struct IsolateReplyPort::Channel {
    WorkerRegistry::Poster poster;
    // Handles one message on the main thread.
    std::function<void(IsolateMessage)> deliver;
};

void IsolateReplyPort::send(IsolateMessage message) const {
    // The job holds the channel itself, so a message still queued can be delivered after the
    // worker has dropped its port.
    channel_->poster.post([channel = channel_, message = std::move(message)]() mutable {
        channel->deliver(std::move(message));
    });
}

namespace {

// Calls one listener callback; nothing it throws leaves the event loop.
template <typename F>
void callListener(F&& call) {
    logFailures(lcRunner, "a run's listener", std::forward<F>(call));
}

}  // namespace

// The steps that need the private types, kept together.
class WorkerSyncRunnerOps {
public:
    using Run = WorkerSyncRunner::Run;
    using Core = WorkerSyncRunner::Core;

    static void close(const std::shared_ptr<Run>& run, bool notify, std::string_view how) {
        if (run->closed)
            return;
        // Set before onDone is called, so a listener that cancels from inside it finds the run
        // closed and nothing happens twice.
        run->closed = true;
        qCDebug(lcRunner).noquote() << "run" << qs(run->pairingId) << "closed:" << qs(how);
        if (auto core = run->core.lock())
            core->open.erase(run);
        if (notify && run->listener.onDone)
            callListener([&] { run->listener.onDone(); });
    }

    // Reports without closing; the end follows from the caller or from the worker's done marker.
    static void error(const std::shared_ptr<Run>& run, const std::exception& e) {
        qCInfo(lcRunner).noquote() << "run" << qs(run->pairingId) << "failed:" << qs(errorText(e));
        if (run->listener.onError)
            callListener([&] { run->listener.onError(e); });
    }

    static void handle(const std::shared_ptr<Run>& run, IsolateMessage message) {
        if (run->closed)
            return;  // a cancelled run hears nothing more
        std::visit(
            Overloaded{
                [&](const SyncEvent& event) {
                    if (run->listener.onEvent)
                        callListener([&] { run->listener.onEvent(event); });
                },
                [&](const IsolateFailure& failure) { error(run, StateError(failure.errorText)); },
                [&](const IsolateDone&) { close(run, true, kRunDoneMarker); },
                [&](const IsolateOther& other) {
                    error(run,
                          StateError(std::string(error_markers::kWorkerErrorPrefix) + other.text));
                    // No done marker follows an escaped error, so the run is closed here. If the
                    // listener cancelled inside onError, this does nothing and onDone stays
                    // silent.
                    close(run, true, "an error escaped the worker");
                },
            },
            message);
    }

    static void cancel(const std::shared_ptr<Run>& run) {
        if (run->closed)
            return;
        if (!run->startFailed) {
            run->killRequested = true;
            // Only asks: the worker ends when its code next heeds the token, while the listener's
            // side closes right below without waiting.
            if (auto core = run->core.lock(); core && run->worker)
                core->workers.requestStop(*run->worker);
        }
        close(run, false, "cancelled");
    }

    static void start(Core& core, const std::shared_ptr<Run>& run, SyncRunRequest request,
                      SyncRunHooks hooks) {
        // Copies of a stop source share one state, so a stop requested here or later through the
        // registry reaches the same token.
        std::stop_source stopSource;
        // Cancelled before its start: the worker is told to stop before it
        // runs a single step, so it sends nothing.
        if (run->killRequested)
            stopSource.request_stop();
        auto channel = std::make_shared<IsolateReplyPort::Channel>(IsolateReplyPort::Channel{
            core.workers.poster(), [weak = std::weak_ptr<Run>(run)](IsolateMessage message) {
                // The locked pointer keeps the run alive through the callback, even if the
                // listener cancels and the open set lets go of it.
                if (auto live = weak.lock())
                    handle(live, std::move(message));
            }});
        IsolateReplyPort port(std::move(channel));
        WorkerRegistry::Body body = [port, request = std::move(request), factory = core.factory,
                                     entry = std::move(hooks.isolateMain)](std::stop_token stop) {
            if (stop.stop_requested())
                return;
            // The registry would only log an escaping exception, leaving the run open and its
            // listener waiting for an end.
            try {
                // An entry given by the hooks replaces the whole real run, so it must send the
                // done marker itself or throw to close the run.
                if (entry)
                    entry(port, stop);
                else
                    isolateMain(request, factory, port, stop);
            } catch (const std::exception& e) {
                port.send(IsolateOther{errorText(e)});
            } catch (...) {
                port.send(IsolateOther{"an exception that is not a std::exception"});
            }
        };
        try {
            // The prefix takes 5 of the 15 bytes a thread name keeps, leaving 10 for the pairing
            // id. The worker id is stored before any message is handled, because messages wait for
            // the main thread, which is busy here.
            run->worker = core.workers.start(std::string(kWorkerNamePrefix) + run->pairingId,
                                             std::move(body), std::move(hooks.onExit), stopSource);
        } catch (const std::exception& e) {
            // Cancelled before the start: the listener must not hear of the failure either.
            if (run->closed)
                return;
            run->startFailed = true;
            error(run, e);
            close(run, true, "the worker could not start");
        }
    }
};

WorkerSyncRunner::WorkerSyncRunner(WorkerRegistry& workers, ProviderFactory factory)
    : core_(std::make_shared<Core>(Core{workers, std::move(factory), {}})) {}

WorkerSyncRunner::~WorkerSyncRunner() {
    // A copy, because each cancel erases its run from the set being walked.
    const std::set<std::shared_ptr<Run>> open = core_->open;
    for (const auto& run : open)
        WorkerSyncRunnerOps::cancel(run);
}

SyncRunHandle WorkerSyncRunner::run(SyncRunRequest request, SyncRunListener listener) {
    return runSyncInIsolate(std::move(request), std::move(listener));
}

SyncRunHandle WorkerSyncRunner::runSyncInIsolate(SyncRunRequest request, SyncRunListener listener,
                                                 SyncRunHooks hooks) {
    auto run = std::make_shared<Run>();
    run->core = core_;
    run->pairingId = request.pairing.pairingId;
    run->listener = std::move(listener);
    core_->open.insert(run);
    qCDebug(lcRunner).noquote() << "run" << qs(run->pairingId)
                                << (request.previewOnly ? "(preview)" : "(sync)")
                                << "with concurrency" << request.concurrency;
    // The worker starts from the event loop, so that a listener cancelling
    // right away stops it before it has done anything.
    core_->workers.post([weakCore = std::weak_ptr<Core>(core_), run, request = std::move(request),
                         hooks = std::move(hooks)]() mutable {
        if (auto core = weakCore.lock())
            WorkerSyncRunnerOps::start(*core, run, std::move(request), std::move(hooks));
    });
    // Weak, so a handle kept after the run has closed does not hold on to the listener.
    return SyncRunHandle([weak = std::weak_ptr<Run>(run)] {
        if (auto live = weak.lock())
            WorkerSyncRunnerOps::cancel(live);
    });
}

// Counts runs not yet started too; a cancelled one drops out at once, though its worker may still
// be cleaning up.
std::size_t WorkerSyncRunner::openRunCount() const {
    return core_->open.size();
}

}  // namespace wendlemark
