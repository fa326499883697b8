#include "util/thread_pool.h"

#include <openssl/crypto.h>
#include <pthread.h>

#include <thread>
#include <utility>

#include "util/utf8.h"

namespace wendlemark {
namespace {

// The OS keeps 16 bytes of a thread's name, its terminating zero included.
constexpr std::size_t kThreadNameBytes = 15;
// Threads a pool makes before a lane takes another lane's idle thread.
constexpr std::size_t kKeptThreads = 64;

void nameThisThread(const std::string& name) {
    pthread_setname_np(pthread_self(), threadNameOf(name).c_str());
}

}  // namespace

std::string threadNameOf(const std::string& name) {
    std::size_t end = 0;
    while (end < name.size()) {
        const std::size_t next = end + utf8::decode(name, end).length;
        if (next > kThreadNameBytes)
            break;
        end = next;
    }
    return name.substr(0, end);
}

struct ThreadPool::Worker {
    std::thread thread;
    // The lane of its current or last task.
    std::string lane;
    // Set while it has a task; both under the pool's mutex.
    std::function<void()> task;
    std::shared_ptr<Completion> completion;
    std::condition_variable wake;
};

ThreadPool::ThreadPool(std::string idleName) : idleName_(std::move(idleName)) {}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const auto& worker : workers_)
            worker->wake.notify_one();
    }
    for (const auto& worker : workers_)
        worker->thread.join();
}

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool("engine-idle");
    return pool;
}

std::size_t ThreadPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

std::size_t ThreadPool::idleCount() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

std::shared_ptr<ThreadPool::Completion> ThreadPool::start(const std::string& lane,
                                                          std::function<void()> task) {
    auto completion = std::make_shared<Completion>();
    std::lock_guard lock(mutex_);
    Worker* chosen = nullptr;
    auto pick = idle_.end();
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        if ((*it)->lane == lane) {
            pick = std::prev(it.base());
            break;
        }
    }
    // Another lane's idle thread only in a pool that is full: the transfers
    // after a listing would take the listing's thread, and the next run's
    // listing a transfer's, the large work moving from arena to arena again.
    // Then the thread idle the longest, whose lane is the least likely to
    // want it back soon.
    if (pick == idle_.end() && !idle_.empty() && workers_.size() >= kKeptThreads)
        pick = idle_.begin();
    if (pick != idle_.end()) {
        chosen = *pick;
        idle_.erase(pick);
    } else {
        workers_.push_back(std::make_unique<Worker>());
        chosen = workers_.back().get();
        try {
            chosen->thread = std::thread([this, chosen] { serve(*chosen); });
        } catch (...) {
            workers_.pop_back();
            throw;
        }
    }
    chosen->lane = lane;
    chosen->task = std::move(task);
    chosen->completion = completion;
    chosen->wake.notify_one();
    return completion;
}

void ThreadPool::serve(Worker& worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        worker.wake.wait(lock, [&] { return worker.task || stopping_; });
        if (!worker.task)
            return;  // stopping, and nothing more to do
        std::function<void()> task = std::move(worker.task);
        worker.task = nullptr;
        std::shared_ptr<Completion> completion = std::move(worker.completion);
        const std::string lane = worker.lane;
        lock.unlock();
        nameThisThread(lane);
        // An escaping exception ends the process here, as on a thread of its
        // own: nobody is left to hear of it.
        [&]() noexcept { task(); }();
        // What the task holds goes before its end is told.
        task = nullptr;
        // OpenSSL keeps state for each thread that hashed (its error queue,
        // its random generators) and frees it when the thread ends. A kept
        // thread frees it after each task: at the process's exit OpenSSL's
        // own clean-up comes before the shared pool's threads end, and what
        // they held would be lost.
        OPENSSL_thread_stop();
        nameThisThread(idleName_);
        // Idle before the end is told, so that a caller that joins it and
        // starts the lane's next task finds this thread free.
        lock.lock();
        idle_.push_back(&worker);
        lock.unlock();
        {
            std::lock_guard done(completion->mutex);
            completion->done = true;
        }
        completion->ended.notify_all();
        completion.reset();
        lock.lock();
    }
}

PooledThread::PooledThread(const std::string& lane, std::function<void()> task)
    : PooledThread(ThreadPool::shared(), lane, std::move(task)) {}

PooledThread::PooledThread(ThreadPool& pool, const std::string& lane, std::function<void()> task)
    : completion_(pool.start(lane, std::move(task))) {}

PooledThread& PooledThread::operator=(PooledThread&& other) noexcept {
    if (this != &other) {
        if (joinable())
            join();
        completion_ = std::move(other.completion_);
    }
    return *this;
}

PooledThread::~PooledThread() {
    if (joinable())
        join();
}

void PooledThread::join() {
    if (!completion_)
        return;
    std::unique_lock lock(completion_->mutex);
    completion_->ended.wait(lock, [this] { return completion_->done; });
    lock.unlock();
    completion_.reset();
}

}  // namespace wendlemark
