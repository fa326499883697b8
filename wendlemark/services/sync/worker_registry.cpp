#include "services/sync/worker_registry.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QMetaObject>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "services/shell/shell_log.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcWorkers, "wendlemark.workers", QtInfoMsg)

// Jobs handled per wake-up: a long burst is worked through in slices so that
// the main loop still paints and answers input in between.
constexpr std::size_t kJobsPerDrain = 2048;
// And the time a slice may take, whatever its count: a job can cost far more
// than usual (a status change that a screen with many bindings redraws), and
// a slice of 2048 such jobs kept the window from answering a close or a
// click for seconds.
constexpr std::chrono::milliseconds kDrainBudget{8};

}  // namespace

std::string workerThreadName(const std::string& name) {
    return threadNameOf(name);
}

namespace worker_registry_detail {

Inbox::Inbox() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd < 0)
        qCWarning(lcWorkers) << "no eventfd for waking the main thread; using queued calls";
}

Inbox::~Inbox() {
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void Inbox::wake() {
    if (wakeFd >= 0) {
        const std::uint64_t one = 1;
        // Cannot block (the counter is far from full) and cannot fail on a
        // valid eventfd except when interrupted.
        while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        return;
    }
    // By name: Qt builds the queued call inside its own library.
    QMetaObject::invokeMethod(receiver, "drain", Qt::QueuedConnection);
}

}  // namespace worker_registry_detail

bool WorkerRegistry::Poster::post(Job job) const {
    std::lock_guard lock(inbox_->mutex);
    if (!inbox_->receiver)
        return false;
    inbox_->jobs.push_back(std::move(job));
    if (!inbox_->wakePosted) {
        inbox_->wakePosted = true;
        inbox_->wake();
    }
    return true;
}

WorkerRegistry::WorkerRegistry(QObject* parent)
    : QObject(parent),
      inbox_(std::make_shared<worker_registry_detail::Inbox>()),
      threads_("worker-idle") {
    inbox_->receiver = this;
    if (inbox_->wakeFd >= 0) {
        wakeNotifier_ = new QSocketNotifier(inbox_->wakeFd, QSocketNotifier::Read, this);
        connect(wakeNotifier_, &QSocketNotifier::activated, this, &WorkerRegistry::woken);
    }
}

WorkerRegistry::~WorkerRegistry() {
    stopAll();
    std::deque<Job> dropped;
    {
        std::lock_guard lock(inbox_->mutex);
        inbox_->receiver = nullptr;
        dropped.swap(inbox_->jobs);
    }
    // `dropped` goes here, on the main thread, with whatever its jobs hold.
}

WorkerId WorkerRegistry::start(const std::string& name, Body body, Job onFinished,
                               std::stop_source stop) {
    const WorkerId id = nextId_++;
    Worker worker;
    worker.name = name;
    worker.stop = stop;
    worker.onFinished = std::move(onFinished);
    Poster back = poster();
    worker.thread =
        PooledThread(threads_, name,
                     [this, id, back, inbox = inbox_, threadName = workerThreadName(name),
                      body = std::move(body), token = stop.get_token()]() mutable {
                         const std::string what = "worker " + threadName;
                         logFailures(lcWorkers, what.c_str(), [&] { body(token); });
                         // What the body holds goes on this thread, before the end is announced.
                         body = nullptr;
                         {
                             std::lock_guard lock(inbox->mutex);
                             inbox->endedBodies.insert(id);
                         }
                         inbox->bodyEnded.notify_all();
                         back.post([this, id]() { finished(id); });
                     });
    workers_.emplace(id, std::move(worker));
    qCDebug(lcWorkers).noquote() << "started worker" << id << QString::fromStdString(name);
    return id;
}

bool WorkerRegistry::requestStop(WorkerId id) {
    const auto it = workers_.find(id);
    if (it == workers_.end())
        return false;
    it->second.stop.request_stop();
    return true;
}

void WorkerRegistry::stopAll() {
    for (auto& [id, worker] : workers_)
        worker.stop.request_stop();
    std::map<WorkerId, Worker> stopping;
    stopping.swap(workers_);
    for (auto& [id, worker] : stopping) {
        if (worker.thread.joinable())
            worker.thread.join();
        forgetEnded(id);
    }
    if (!stopping.empty())
        qCDebug(lcWorkers) << "stopped and joined" << stopping.size() << "workers";
}

bool WorkerRegistry::stopAllWithin(std::chrono::milliseconds limit) {
    for (auto& [id, worker] : workers_)
        worker.stop.request_stop();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::set<WorkerId> ended;
    {
        std::unique_lock lock(inbox_->mutex);
        inbox_->bodyEnded.wait_until(lock, deadline, [this] {
            for (const auto& [id, worker] : workers_) {
                if (inbox_->endedBodies.count(id) == 0)
                    return false;
            }
            return true;
        });
        ended = inbox_->endedBodies;
    }
    std::size_t joined = 0;
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (ended.count(it->first) == 0) {
            ++it;
            continue;
        }
        it->second.thread.join();
        forgetEnded(it->first);
        it = workers_.erase(it);
        ++joined;
    }
    if (joined > 0)
        qCDebug(lcWorkers) << "stopped and joined" << joined << "workers";
    for (const auto& [id, worker] : workers_) {
        qCWarning(lcWorkers).noquote() << "worker" << QString::fromStdString(worker.name)
                                       << "still running after" << limit.count() << "ms";
    }
    return workers_.empty();
}

void WorkerRegistry::forgetEnded(WorkerId id) {
    std::lock_guard lock(inbox_->mutex);
    inbox_->endedBodies.erase(id);
}

void WorkerRegistry::woken() {
    std::uint64_t count = 0;
    // Resets the counter; the jobs themselves are in the queue.
    while (::read(inbox_->wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    drain();
}

void WorkerRegistry::drain() {
    // One job at a time off the shared queue, so that a job which spins a
    // nested event loop cannot make later jobs overtake earlier ones.
    const auto deadline = std::chrono::steady_clock::now() + kDrainBudget;
    for (std::size_t handled = 0;; ++handled) {
        Job job;
        {
            std::lock_guard lock(inbox_->mutex);
            if (inbox_->jobs.empty()) {
                inbox_->wakePosted = false;
                return;
            }
            if (handled == kJobsPerDrain ||
                (handled > 0 && std::chrono::steady_clock::now() >= deadline)) {
                QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
                return;
            }
            job = std::move(inbox_->jobs.front());
            inbox_->jobs.pop_front();
        }
        logFailures(lcWorkers, "handling a worker's result", job);
    }
}

void WorkerRegistry::finished(WorkerId id) {
    const auto it = workers_.find(id);
    if (it == workers_.end())
        return;  // already joined by stopAll
    // The body has returned; this waits only for the thread's last instructions.
    it->second.thread.join();
    forgetEnded(id);
    Job onFinished = std::move(it->second.onFinished);
    workers_.erase(it);
    if (onFinished)
        onFinished();
}

}  // namespace wendlemark
