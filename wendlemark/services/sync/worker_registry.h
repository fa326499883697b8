// The one owner of every worker thread the application starts: sync runs and
// previews, and whatever else must not block the main thread.
//
// Threads. The registry itself lives on the main thread and is used only
// there, except for its Poster, which any thread may use. A worker runs one
// callable on a thread of its own with a std::stop_token; stopping is
// cooperative (the callable checks the token), never a kill. Whatever a
// worker produces reaches the main thread through the registry's inbox: a
// queue under our own mutex, drained in batches on the main thread. A worker
// wakes the main thread by writing to an eventfd that a socket notifier
// watches, so no worker ever touches Qt's event queue: its locks are in an
// uninstrumented library, and ThreadSanitizer would take Qt's own growth of
// that queue, from two threads, for a race. Data handed over through the
// inbox is ordered by a lock that ThreadSanitizer sees, and a burst of
// thousands of messages costs one wake-up of the main thread, not thousands.
//
// Lifetime. A finished worker is joined on the main thread, right after
// everything it posted has been handled. A running worker is never
// destroyed: stopAll() (and the destructor) requests stop on every worker
// and joins them all, so quitting waits for each worker's clean-up.
//
// Threads. Workers run on threads the registry keeps (util/thread_pool.h),
// a worker on the thread that last ran one of the same name where it is
// free: the runs of a pairing, day after day, land in the same malloc arena
// and reuse what it holds, where a new thread for each took a different one
// each time and every arena in turn grew to a run's largest work. The
// registry's destructor ends its threads once every worker has ended.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

#include "util/thread_pool.h"

class QSocketNotifier;

namespace wendlemark {

using WorkerId = std::uint64_t;

namespace worker_registry_detail {
// The queue between the workers and the main thread.
struct Inbox {
    Inbox();
    ~Inbox();
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    // Makes the main thread drain the queue soon; called with `mutex` held.
    void wake();

    std::mutex mutex;
    // The eventfd the registry's notifier watches, or -1 when none could be
    // made (then a queued call wakes the main thread instead).
    int wakeFd = -1;
    std::deque<std::function<void()>> jobs;
    bool wakePosted = false;
    // The registry while it lives; jobs posted later are dropped.
    QObject* receiver = nullptr;
    // Workers whose body has returned but which are not joined yet, and the
    // signal that one more has.
    std::set<std::uint64_t> endedBodies;
    std::condition_variable bodyEnded;
};
}  // namespace worker_registry_detail

// The thread name a worker gets: `name` cut to the 15 bytes the OS keeps,
// never inside a UTF-8 sequence.
std::string workerThreadName(const std::string& name);

class WorkerRegistry : public QObject {
    Q_OBJECT

public:
    using Job = std::function<void()>;
    using Body = std::function<void(std::stop_token)>;

    // Hands jobs to the main thread; copyable and safe from any thread.
    class Poster {
    public:
        // Runs `job` on the main thread after every job posted before it, by
        // any thread. Answers false, and drops the job, once the registry
        // is gone.
        bool post(Job job) const;

    private:
        friend class WorkerRegistry;
        explicit Poster(std::shared_ptr<worker_registry_detail::Inbox> inbox)
            : inbox_(std::move(inbox)) {}
        std::shared_ptr<worker_registry_detail::Inbox> inbox_;
    };

    explicit WorkerRegistry(QObject* parent = nullptr);
    // Stops and joins every worker, then drops the jobs not yet handled.
    ~WorkerRegistry() override;
    WorkerRegistry(const WorkerRegistry&) = delete;
    WorkerRegistry& operator=(const WorkerRegistry&) = delete;

    Poster poster() const { return Poster(inbox_); }
    // Runs `job` later on the main thread, in turn with the workers' jobs.
    bool post(Job job) const { return poster().post(std::move(job)); }

    // Starts `body` on a thread named workerThreadName(name), with a
    // token of `stop` (a fresh source by default; one already stopped makes
    // a worker that should end at once). When the body has returned and
    // everything it posted has been handled, the thread is joined and
    // `onFinished` runs on the main thread. An exception escaping the body
    // is logged and swallowed: a body reports its own failures.
    // throw std::system_error (the thread cannot be started; nothing is kept)
    WorkerId start(const std::string& name, Body body, Job onFinished = {},
                   std::stop_source stop = {});

    // Asks one worker to stop; false when it is not running (any more).
    bool requestStop(WorkerId id);
    // Asks every worker to stop and joins each of them. Their onFinished
    // callbacks do not run; their posted jobs stay queued for the next drain.
    void stopAll();
    // As stopAll, but waits at most `limit` for the workers to end: those
    // that ended are joined; false (after logging their names) when some
    // are still running, which stay registered. A caller that gets false
    // must end the process rather than destroy the registry, whose
    // destructor would wait for them.
    bool stopAllWithin(std::chrono::milliseconds limit);

    bool isRunning(WorkerId id) const { return workers_.count(id) > 0; }
    std::size_t runningCount() const { return workers_.size(); }

    // Runs `work` on a worker named `name` and answers its result (or its
    // exception) through a future fulfilled on the main thread. Once the
    // registry stops the worker, or the caller requests stop on its copy of
    // `source`, the token asks `work` to give up; if the registry is destroyed
    // first, the future is cancelled.
    template <typename T>
    QFuture<T> run(const std::string& name, std::function<T(std::stop_token)> work,
                   std::stop_source source = {});

private:
    struct Worker {
        std::string name;
        PooledThread thread;
        std::stop_source stop;
        Job onFinished;
    };

    Q_INVOKABLE void drain();
    void woken();
    void finished(WorkerId id);
    void forgetEnded(WorkerId id);

    std::shared_ptr<worker_registry_detail::Inbox> inbox_;
    // Declared before the workers, so that it goes after them.
    ThreadPool threads_;
    QSocketNotifier* wakeNotifier_ = nullptr;
    std::map<WorkerId, Worker> workers_;
    WorkerId nextId_ = 1;
};

template <typename T>
QFuture<T> WorkerRegistry::run(const std::string& name, std::function<T(std::stop_token)> work,
                               std::stop_source source) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    Poster back = poster();
    // The promise is touched on the main thread only: the worker moves its
    // outcome into a job and the job fulfils the promise. Moved, not copied:
    // the worker keeps no reference to an exception that the main thread
    // reads (and finally frees) after it.
    Body body = [back, promise, work = std::move(work)](std::stop_token stop) mutable {
        std::exception_ptr error;
        if constexpr (std::is_void_v<T>) {
            try {
                work(stop);
            } catch (...) {
                error = std::current_exception();
            }
            back.post([promise = std::move(promise), error = std::move(error)]() {
                if (error)
                    promise->setException(error);
                promise->finish();
            });
        } else {
            std::optional<T> result;
            try {
                result.emplace(work(stop));
            } catch (...) {
                error = std::current_exception();
            }
            back.post([promise = std::move(promise), error = std::move(error),
                       result = std::move(result)]() mutable {
                if (error)
                    promise->setException(error);
                else
                    promise->addResult(std::move(*result));
                promise->finish();
            });
        }
    };
    try {
        start(name, std::move(body), {}, std::move(source));
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
    }
    return future;
}

}  // namespace wendlemark
