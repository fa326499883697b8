// The worker registry on real threads: results back on the main thread,
// joining, stopping, naming, and the order and slicing of posted jobs.
#include "services/sync/worker_registry.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "util/errors.h"
#include "wait_for.h"

namespace wendlemark {
namespace {

std::string currentThreadName() {
    // Linux limits a thread name to 15 bytes plus the terminator, so 16 bytes always suffice. The
    // zero fill makes a failed call come back as an empty string.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(WorkerRegistryTest, RunAnswersOnTheMainThreadWithTheWorkersResult) {
    WorkerRegistry workers;
    std::thread::id workerThread;
    std::string workerName;
    // The worker writes the captured locals without a lock, so they may be read only after
    // waitFor(answer) has seen the future finish.
    QFuture<int> answer = workers.run<int>("probe", [&](std::stop_token) {
        workerThread = std::this_thread::get_id();
        workerName = currentThreadName();
        return 42;
    });
    // Passing `workers` as the context sends the continuation to the thread that object lives in,
    // here the main one. It therefore needs the event loop that the second waitFor spins, and the
    // flag means nothing before that.
    bool continuedOnMain = false;
    QFuture<void> continued = answer.then(
        &workers, [&](int) { continuedOnMain = QThread::currentThread() == workers.thread(); });
    EXPECT_EQ(testkit::waitFor(answer), 42);
    testkit::waitFor(continued);
    EXPECT_TRUE(continuedOnMain);
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_EQ(workerName, "probe");
    // Polled rather than checked at once, since the result can arrive before the registry has
    // taken the worker off its count.
    ASSERT_TRUE(testkit::waitUntil([&] { return workers.runningCount() == 0; }));
}

TEST(WorkerRegistryTest, RunPassesTheWorkersExceptionOn) {
    WorkerRegistry workers;
    QFuture<void> answer =
        workers.run<void>("failing", [](std::stop_token) { throw FormatError("unreadable"); });
    // waitFor rethrows through waitForFinished. Catching FormatError itself shows that the
    // exception's type survives the change of thread, not just its text.
    try {
        testkit::waitFor(answer);
        FAIL() << "the future did not fail";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "FormatException: unreadable");
    }
}

TEST(WorkerRegistryTest, AFinishedWorkerIsJoinedAfterEverythingItPostedWasHandled) {
    WorkerRegistry workers;
    WorkerRegistry::Poster back = workers.poster();
    // Needs no lock: the worker only posts, while the jobs and the finished callback that append
    // here run as the main thread processes events.
    std::vector<std::string> seen;
    bool finished = false;
    const WorkerId id = workers.start(
        "poster",
        [back, &seen](std::stop_token) {
            for (int i = 0; i < 3; ++i)
                back.post([&seen, i] { seen.push_back("job " + std::to_string(i)); });
        },
        [&] {
            seen.push_back("finished");
            finished = true;
        });
    // Holds even if the thread has already returned, because no events have been processed since
    // start and so the registry has not yet handled its end.
    EXPECT_TRUE(workers.isRunning(id));
    ASSERT_TRUE(testkit::waitUntil([&] { return finished; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"job 0", "job 1", "job 2", "finished"}));
    EXPECT_FALSE(workers.isRunning(id));
    EXPECT_EQ(workers.runningCount(), 0u);
    // An id whose worker has been joined is no longer known, so there is nothing to stop and the
    // answer is false.
    EXPECT_FALSE(workers.requestStop(id));
}

TEST(WorkerRegistryTest, StopAllStopsAndJoinsEveryWorker) {
    WorkerRegistry workers;
    // Atomic because the three workers increment it from their own threads.
    std::atomic<int> stopped{0};
    for (int i = 0; i < 3; ++i) {
        workers.start("waiter", [&](std::stop_token stop) {
            testkit::waitForStop(stop);
            ++stopped;
        });
    }
    EXPECT_EQ(workers.runningCount(), 3u);
    workers.stopAll();
    // Read with no event processing in between, so a count of 3 shows that stopAll itself waited
    // for the threads to end.
    EXPECT_EQ(stopped.load(), 3);
    EXPECT_EQ(workers.runningCount(), 0u);
}

TEST(WorkerRegistryTest, StopAllWithinJoinsTheWorkersThatEndAndKeepsOneThatDoesNot) {
    WorkerRegistry workers;
    std::atomic<int> stopped{0};
    for (int i = 0; i < 2; ++i) {
        workers.start("waiter", [&](std::stop_token stop) {
            testkit::waitForStop(stop);
            ++stopped;
        });
    }
    EXPECT_TRUE(workers.stopAllWithin(std::chrono::seconds(10)));
    EXPECT_EQ(stopped.load(), 2);
    EXPECT_EQ(workers.runningCount(), 0u);

    // One that does not listen to its token, until the test lets it go.
    std::mutex mutex;
    // The stuck worker uses the mutex, this condition and the flag by reference. They are declared
    // after the registry and so destroyed before it, which is why that worker has to be released
    // and joined before the test returns.
    std::condition_variable released;
    bool release = false;
    workers.start("listening", [](std::stop_token stop) { testkit::waitForStop(stop); });
    workers.start("stuck", [&](std::stop_token) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    // The listening worker ends on its token, but the stuck one waits only for `release`, so the
    // 50 milliseconds run out and the answer is false with one worker still counted.
    EXPECT_FALSE(workers.stopAllWithin(std::chrono::milliseconds(50)));
    EXPECT_EQ(workers.runningCount(), 1u) << "the one that ended is joined";
    {
        // Setting the flag under the mutex keeps the wakeup from falling between the worker's
        // check of the predicate and its going to sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    EXPECT_TRUE(workers.stopAllWithin(std::chrono::seconds(10)));
    EXPECT_EQ(workers.runningCount(), 0u);
}

TEST(WorkerRegistryTest, RequestStopReachesOneWorkerAndAStoppedSourceEndsItAtOnce) {
    WorkerRegistry workers;
    bool firstEnded = false;
    bool secondEnded = false;
    const WorkerId first = workers.start(
        "first", [](std::stop_token stop) { testkit::waitForStop(stop); },
        [&] { firstEnded = true; });
    // The source is stopped before the worker starts, so the wait in waitForStop returns
    // immediately, without any requestStop for that worker.
    std::stop_source stopped;
    stopped.request_stop();
    workers.start(
        "second", [](std::stop_token stop) { testkit::waitForStop(stop); },
        [&] { secondEnded = true; }, stopped);
    ASSERT_TRUE(testkit::waitUntil([&] { return secondEnded; }));
    // Events have been processed by now, so an end of the first worker could have shown up. It is
    // still waiting on a token of its own.
    EXPECT_FALSE(firstEnded);
    EXPECT_TRUE(workers.requestStop(first));
    ASSERT_TRUE(testkit::waitUntil([&] { return firstEnded; }));
}

TEST(WorkerRegistryTest, DestroyingTheRegistryStopsItsWorkersAndDropsLaterPosts) {
    // Declared outside the block so that the poster outlives the registry it came from.
    std::optional<WorkerRegistry::Poster> back;
    std::atomic<bool> stopped{false};
    {
        WorkerRegistry workers;
        back = workers.poster();
        workers.start("waiter", [&](std::stop_token stop) {
            testkit::waitForStop(stop);
            stopped = true;
        });
    }
    // Checked straight after the block: the registry's destructor must have waited for the worker
    // to get past its stop request.
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(back->post([] {}));
}

TEST(WorkerRegistryTest, JobsFromManyThreadsKeepEachThreadsOrder) {
    WorkerRegistry workers;
    WorkerRegistry::Poster back = workers.poster();
    constexpr int kThreads = 4;
    constexpr int kJobs = 5000;
    // Sized up front, with one list per thread. Only posted jobs append, on the main thread, so
    // the lists need no lock.
    std::vector<std::vector<int>> seen(kThreads);
    int ended = 0;
    for (int t = 0; t < kThreads; ++t) {
        workers.start(
            "burst",
            [back, &seen, t](std::stop_token) {
                for (int i = 0; i < kJobs; ++i)
                    back.post([&seen, t, i] { seen[t].push_back(i); });
            },
            [&] { ++ended; });
    }
    // Each finished callback comes after all that its worker posted, so four ends mean that all 4
    // × 5000 jobs have been handled.
    ASSERT_TRUE(testkit::waitUntil([&] { return ended == kThreads; }, 30000));
    for (int t = 0; t < kThreads; ++t) {
        // Asserted first, because the loop below would index past the end of a shorter list.
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kJobs));
        for (int i = 0; i < kJobs; ++i)
            ASSERT_EQ(seen[t][i], i);
    }
}

TEST(WorkerRegistryTest, ALongBurstLeavesRoomForOtherEventsInBetween) {
    WorkerRegistry workers;
    constexpr int kJobs = 10000;
    int handled = 0;
    // Stays -1 if the queued call never runs, which the check for more than 0 then catches.
    int handledWhenOthersRan = -1;
    for (int i = 0; i < kJobs; ++i) {
        // Posted from the main thread itself, so no job runs until waitUntil starts processing
        // events and the whole burst is already queued by then.
        workers.post([&, i] {
            ++handled;
            // Posted while the burst is being worked through: it runs after
            // the current slice, not after the whole burst.
            if (i == 0) {
                QMetaObject::invokeMethod(
                    &workers, [&] { handledWhenOthersRan = handled; }, Qt::QueuedConnection);
            }
        });
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return handled == kJobs; }));
    EXPECT_GT(handledWhenOthersRan, 0);
    // Had the burst run in one go, the queued call would have seen all 10000 jobs handled.
    EXPECT_LT(handledWhenOthersRan, kJobs);
}

// Jobs that each cost far more than usual (a status change that a page full
// of bindings redraws) end a slice by its time, long before its count: a
// close or a click waits for a few of them, never for thousands.
TEST(WorkerRegistryTest, ASliceOfCostlyJobsEndsByItsTimeNotItsCount) {
    WorkerRegistry workers;
    constexpr int kJobs = 200;
    int handled = 0;
    int handledWhenOthersRan = -1;
    for (int i = 0; i < kJobs; ++i) {
        workers.post([&, i] {
            ++handled;
            if (i == 0) {
                QMetaObject::invokeMethod(
                    &workers, [&] { handledWhenOthersRan = handled; }, Qt::QueuedConnection);
            }
            // Makes the full burst last at least 400 milliseconds. Sleeping can take longer than
            // asked, which only lowers the number of jobs that fit in a slice.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return handled == kJobs; }, 10000));
    EXPECT_GT(handledWhenOthersRan, 0);
    // Eight milliseconds of two-millisecond jobs, give or take a slow clock.
    EXPECT_LT(handledWhenOthersRan, 40);
}

// Each pairing's runs, one after the other, on the thread that ran its last
// one (the same malloc arena, see util/thread_pool.h); the threads end with
// the registry. Kernel thread ids, which are not handed out again soon.
TEST(WorkerRegistryTest, AWorkerRunsOnTheThreadThatRanTheLastOneOfItsName) {
    // Lives outside the registry's block so that the ids can still be checked once the registry is
    // gone. A set, so three rounds on one thread leave a single id.
    std::map<std::string, std::set<pid_t>> threads;
    {
        WorkerRegistry workers;
        for (int round = 0; round < 3; ++round) {
            // Both at once, so that each name needs a thread of its own.
            std::mutex mutex;
            std::condition_variable arrived;
            int waiting = 2;
            for (const char* name : {"sync-a", "sync-b"}) {
                // The name is copied into the closure because the loop variable changes while the
                // worker may still be running. The round's other locals are captured by reference
                // and last until the waitUntil below sees both workers gone.
                workers.start(name, [&, name = std::string(name)](std::stop_token) {
                    std::unique_lock lock(mutex);
                    threads[name].insert(::gettid());
                    // The first worker takes the count from 2 to 1 and waits; the second takes it
                    // to 0, wakes the first and passes straight through. Neither can finish before
                    // both have a thread. The same mutex guards the shared map.
                    if (--waiting == 0)
                        arrived.notify_all();
                    arrived.wait(lock, [&] { return waiting == 0; });
                });
            }
            // The next round may start only when both threads are free again, otherwise a name
            // could need a new one.
            ASSERT_TRUE(testkit::waitUntil([&] { return workers.runningCount() == 0; }));
        }
    }
    ASSERT_EQ(threads["sync-a"].size(), 1u);
    ASSERT_EQ(threads["sync-b"].size(), 1u);
    EXPECT_NE(*threads["sync-a"].begin(), *threads["sync-b"].begin());
    for (const auto& [name, ids] : threads) {
        // The kernel lists each live thread of the process under this directory, so a failing
        // access means that the thread has ended.
        EXPECT_NE(::access(("/proc/self/task/" + std::to_string(*ids.begin())).c_str(), F_OK), 0)
            << name << "'s thread outlived the registry";
    }
}

TEST(WorkerRegistryTest, ThreadNamesKeepFifteenBytesAndWholeCharacters) {
    // Counted in bytes: "sync-" and ten digits make 15, so "abcdef" goes. "sync-abcdefghi" is 14,
    // and a two-byte character would make 16, so it is dropped whole. Five such characters after
    // "sync-" make exactly 15 and stay, while the "x" goes.
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"sync-p1", "sync-p1"},
        {"sync-0123456789abcdef", "sync-0123456789"},
        // "é" is two bytes: the fifteenth byte would split it.
        {"sync-abcdefghi\xC3\xA9", "sync-abcdefghi"},
        {"sync-\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x",
         "sync-\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(workerThreadName(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace wendlemark
