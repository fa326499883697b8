/*
 * Tests that FolderCreationGate runs one creation per folder path while other threads asking for
 * the same path wait inside ensure. The creating callback is held open with a promise, so the
 * tests decide when it ends and how: success, an error, or a cancellation. The outcome determines
 * whether waiters go on, rethrow the error or try the creation themselves.
 */
#include "provider/folder_creation_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "util/errors.h"

namespace wendlemark {
namespace {

using namespace std::chrono_literals;

TEST(FolderCreationGateTest, OverlappingUploadsCreateAFolderOnceAndWaitForIt) {
    FolderCreationGate gate;
    std::atomic<int> creations{0};
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> done{0};
    std::vector<std::thread> uploads;
    for (int i = 0; i < 8; ++i) {
        uploads.emplace_back([&] {
            gate.ensure("a/b", {}, [&] {
                // Only the thread that creates gets here and blocks. The others have to be held by
                // the gate itself.
                ++creations;
                released.wait();
            });
            ++done;
        });
    }
    // Gives the threads time to reach the gate. A slow start cannot make the next check fail, it
    // only makes it less strict.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(done, 0) << "no upload goes on before the folder exists";
    // Has to come before the joins, since the creator waits for it and the other threads wait for
    // the creator.
    release.set_value();
    for (std::thread& t : uploads)
        t.join();
    EXPECT_EQ(creations, 1);
    EXPECT_TRUE(gate.isKnown("a/b"));
    gate.ensure("a/b", {}, [] { FAIL() << "a known folder is not created again"; });

    gate.markKnown("listed");
    gate.ensure("listed", {}, [] { FAIL() << "a listed folder is not created"; });
    gate.clear();
    EXPECT_FALSE(gate.isKnown("listed"));
}

TEST(FolderCreationGateTest, WaitersShareAFailureAndTheNextUploadTriesAgain) {
    FolderCreationGate gate;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::thread creator([&] {
        EXPECT_THROW(gate.ensure("f", {},
                                 [&] {
                                     released.wait();
                                     throw SocketError("refused");
                                 }),
                     SocketError);
    });
    // The creator must enter first. Otherwise the second thread would run its own callback and hit
    // the FAIL in it.
    std::this_thread::sleep_for(20ms);
    std::thread waiter([&] {
        EXPECT_THROW(gate.ensure("f", {}, [] { FAIL() << "the waiter shares the outcome"; }),
                     SocketError);
    });
    std::this_thread::sleep_for(20ms);
    release.set_value();
    creator.join();
    waiter.join();
    // A failure is not remembered, so the next ensure runs its callback again.
    EXPECT_FALSE(gate.isKnown("f"));
    int later = 0;
    gate.ensure("f", {}, [&] { ++later; });
    EXPECT_EQ(later, 1);
}

TEST(FolderCreationGateTest, AWaiterGivesUpOnStopAndRetriesACancelledCreation) {
    FolderCreationGate gate;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::thread creator([&] {
        EXPECT_THROW(gate.ensure("f", {},
                                 [&] {
                                     released.wait();
                                     throw CancelledError();
                                 }),
                     CancelledError);
    });
    std::this_thread::sleep_for(20ms);

    // This thread is joined before the creator is released, so the stop request alone must have
    // ended its wait.
    std::stop_source stop;
    std::thread stopped(
        [&] { EXPECT_THROW(gate.ensure("f", stop.get_token(), [] {}), CancelledError); });
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
    stopped.join();

    int retried = 0;
    // Enters while the first creation is still open. When that one ends in CancelledError, this
    // thread does not take the error over but runs its own callback, which then makes the folder
    // known.
    std::thread waiter([&] { gate.ensure("f", {}, [&] { ++retried; }); });
    std::this_thread::sleep_for(20ms);
    release.set_value();
    creator.join();
    waiter.join();
    EXPECT_EQ(retried, 1) << "a cancelled creation is no refusal";
    EXPECT_TRUE(gate.isKnown("f"));
}

}  // namespace
}  // namespace wendlemark
