// The thread pool on real threads: work of a lane back on the thread that
// did it before, joining, and the pool's end. Threads are told apart by
// their kernel ids, which are not handed out again soon, unlike
// std::thread::id (a stack's address, reused after a join).
#include "util/thread_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace wendlemark {
namespace {

std::string threadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Lets `count` tasks wait for each other, so that they are busy at once.
class Gate {
public:
    explicit Gate(int count) : left_(count) {}
    void arriveAndWait() {
        std::unique_lock lock(mutex_);
        if (--left_ == 0)
            all_.notify_all();
        all_.wait(lock, [this] { return left_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable all_;
    int left_;
};

// One run's shape as the engine has it: a listing beside three readers,
// then four transfers once the listing is done.
struct Round {
    std::map<std::string, std::set<pid_t>> threadsByLane;
    std::set<std::string> names;
};

Round runRound(ThreadPool& pool) {
    Round round;
    std::mutex mutex;
    const auto task = [&](const std::string& lane, Gate& gate) {
        return [&, lane] {
            gate.arriveAndWait();
            std::lock_guard lock(mutex);
            round.threadsByLane[lane].insert(::gettid());
            round.names.insert(threadName());
        };
    };
    {
        Gate listing(4);
        std::vector<PooledThread> threads;
        threads.emplace_back(pool, "listing", task("listing", listing));
        for (int i = 0; i < 3; ++i)
            threads.emplace_back(pool, "reader", task("reader", listing));
    }
    {
        Gate transfers(4);
        std::vector<PooledThread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back(pool, "transfer", task("transfer", transfers));
    }
    return round;
}

TEST(ThreadPoolTest, EachLanesWorkComesBackToTheThreadsThatDidItBefore) {
    ThreadPool pool("pool-idle");
    const Round first = runRound(pool);
    EXPECT_EQ(first.threadsByLane.at("listing").size(), 1u);
    EXPECT_EQ(first.threadsByLane.at("reader").size(), 3u);
    EXPECT_EQ(first.threadsByLane.at("transfer").size(), 4u);
    EXPECT_EQ(first.names, (std::set<std::string>{"listing", "reader", "transfer"}))
        << "a thread is named after its task's lane";
    for (int i = 0; i < 5; ++i) {
        const Round again = runRound(pool);
        EXPECT_EQ(again.threadsByLane, first.threadsByLane) << "round " << i + 2;
    }
    // The transfers never took the listing's thread.
    EXPECT_EQ(pool.threadCount(), 8u);
    EXPECT_EQ(pool.idleCount(), 8u);
}

TEST(ThreadPoolTest, JoinWaitsForTheTaskAndWhatItHeld) {
    ThreadPool pool("pool-idle");
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    std::atomic<bool> ran{false};
    PooledThread thread(pool, "task", [held = std::move(held), &ran] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ran = *held == 7;
    });
    EXPECT_TRUE(thread.joinable());
    thread.join();
    EXPECT_FALSE(thread.joinable());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(watch.expired()) << "the task's captures went before join returned";

    // Assigning over a running one joins it first, as std::jthread does.
    std::atomic<int> ended{0};
    thread = PooledThread(pool, "task", [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++ended;
    });
    thread = PooledThread(pool, "task", [&] { ++ended; });
    EXPECT_GE(ended.load(), 1);
    thread = PooledThread();
    EXPECT_EQ(ended.load(), 2);
}

TEST(ThreadPoolTest, DestroyingThePoolWaitsForRunningTasksAndEndsEveryThread) {
    std::atomic<bool> finished{false};
    std::atomic<pid_t> idleThread{0};
    std::atomic<pid_t> busyThread{0};
    PooledThread outlivesThePool;
    {
        ThreadPool pool("pool-idle");
        PooledThread(pool, "quick", [&] { idleThread = ::gettid(); }).join();
        outlivesThePool = PooledThread(pool, "slow", [&] {
            busyThread = ::gettid();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        });
    }
    EXPECT_TRUE(finished) << "the pool waited for the task still running";
    outlivesThePool.join();
    for (const pid_t thread : {idleThread.load(), busyThread.load()}) {
        EXPECT_NE(::access(("/proc/self/task/" + std::to_string(thread)).c_str(), F_OK), 0)
            << "thread " << thread << " still there";
    }
}

}  // namespace
}  // namespace wendlemark
