// Threads kept for work that comes back run after run: a run itself, its
// listing and the listing's readers, its transfers.
//
// Why not a thread per task: glibc's malloc gives each thread an arena and
// keeps what an arena has grown to, returning only a large free top (and,
// once a freed large block has raised its thresholds, only one of many
// megabytes). Threads made anew for every run took the arenas left over
// in whatever order they came free, so the run's largest work (a listing of
// 50,000 files, its vector of several megabytes) landed in a different arena
// each time, and in turn every arena grew to it: a program syncing on a
// schedule kept a few more megabytes after each run for a long time. Threads
// kept by lane do the same work in the same arena each time, which reuses
// what it holds.
//
// Lanes. A task names its lane (the kind of work: "listing", "transfer", a
// worker's name) and goes to the idle thread that ran that lane last, else
// to a new thread: a lane keeps as many threads as it ever had busy at once.
// Only a pool of 64 threads gives a task another lane's idle thread (the one
// idle the longest) rather than make one more. A thread is named after the
// lane of its task while it runs it.
//
// Lifetime. Threads are kept until the pool is destroyed, which waits for
// the tasks still running (they are not interrupted: a task stops through
// its own stop token) and then ends every thread. ThreadPool::shared() is
// the pool of the engine and the providers, destroyed at the process's exit;
// a forked child must not hand it tasks (its threads are not in the child).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace wendlemark {

// The name a thread gets: `name` cut to the 15 bytes the OS keeps, never
// inside a UTF-8 sequence.
std::string threadNameOf(const std::string& name);

class ThreadPool {
public:
    // `idleName`: the name of a thread while it waits for a task.
    explicit ThreadPool(std::string idleName);
    // Waits for the running tasks, then ends every thread.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The pool of the engine's and the providers' threads.
    static ThreadPool& shared();

    // Threads made so far, and those of them waiting for a task.
    std::size_t threadCount() const;
    std::size_t idleCount() const;

    // Where a task tells that it has ended.
    struct Completion {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };

    // Runs `task` on a thread of `lane` (see above). An exception escaping
    // the task ends the process, as one escaping a std::thread's does.
    // throw std::system_error (no thread is idle and none can be started)
    std::shared_ptr<Completion> start(const std::string& lane, std::function<void()> task);

private:
    struct Worker;
    void serve(Worker& worker);

    const std::string idleName_;
    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    // In the order they became idle: the last came free last.
    std::vector<Worker*> idle_;
};

// A task on a pool's thread, handled like a std::thread: join() waits for it
// to return (and for what it held to be destroyed); destroying or assigning
// over a joinable one joins it first, as std::jthread does.
class PooledThread {
public:
    PooledThread() noexcept = default;
    // On ThreadPool::shared().
    // throw std::system_error
    PooledThread(const std::string& lane, std::function<void()> task);
    // throw std::system_error
    PooledThread(ThreadPool& pool, const std::string& lane, std::function<void()> task);
    PooledThread(PooledThread&& other) noexcept = default;
    PooledThread& operator=(PooledThread&& other) noexcept;
    ~PooledThread();

    bool joinable() const noexcept { return completion_ != nullptr; }
    void join();

private:
    std::shared_ptr<ThreadPool::Completion> completion_;
};

}  // namespace wendlemark
