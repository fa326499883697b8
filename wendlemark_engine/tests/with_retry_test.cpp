/*
 * Pins down withRetry's behaviour with callables that count their calls and throw, or return a
 * value, on cue. The first two tests hand it a policy that records each requested delay instead of
 * sleeping, so the attempts and the exact back-off can be compared. The last test passes no policy
 * and lets a second thread request a stop, so it runs in real time.
 */
#include "apply/with_retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace wendlemark {
namespace {

using namespace std::chrono_literals;

struct Transient : std::runtime_error {
    Transient() : std::runtime_error("transient") {}
};

bool isTransient(const std::exception& error) {
    // The pointer form of the cast gives null for other types, where a reference cast would throw.
    return dynamic_cast<const Transient*>(&error) != nullptr;
}

// A policy whose waits are recorded instead of slept.
struct RecordedPolicy {
    std::vector<std::chrono::milliseconds> waits;
    RetryPolicy policy() {
        RetryPolicy p;
        // The callback holds this object's address, so the RecordedPolicy must outlive the
        // policies it hands out.
        p.wait = [this](std::chrono::milliseconds delay, const std::stop_token&) {
            waits.push_back(delay);
        };
        return p;
    }
};

TEST(WithRetryTest, WaitsHalfASecondThenASecondAndGivesUpAfterThreeAttempts) {
    RecordedPolicy recorded;
    int attempts = 0;
    EXPECT_THROW(withRetry(
                     [&]() -> int {
                         ++attempts;
                         throw Transient();
                     },
                     isTransient, {}, recorded.policy()),
                 Transient);
    EXPECT_EQ(attempts, 3);
    // Three attempts have only two gaps: no wait follows the last failure.
    EXPECT_EQ(recorded.waits, (std::vector<std::chrono::milliseconds>{500ms, 1000ms}));
}

TEST(WithRetryTest, ReturnsTheFirstSuccessAndRetriesOnlyWhatTheTestAllows) {
    RecordedPolicy recorded;
    int attempts = 0;
    EXPECT_EQ(withRetry(
                  [&] {
                      if (++attempts < 3)
                          throw Transient();
                      return 42;
                  },
                  isTransient, {}, recorded.policy()),
              42);
    EXPECT_EQ(attempts, 3);

    attempts = 0;
    // Drops the two delays recorded above, so that the emptiness check below sees only this part's
    // waits.
    recorded.waits.clear();
    EXPECT_THROW(withRetry(
                     [&] {
                         ++attempts;
                         throw std::logic_error("permanent");
                     },
                     isTransient, {}, recorded.policy()),
                 std::logic_error);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(recorded.waits.empty());

    // Cancellation is never retried, whatever the test says.
    attempts = 0;
    EXPECT_THROW(withRetry(
                     [&] {
                         ++attempts;
                         throw CancelledError();
                     },
                     [](const std::exception&) { return true; }, {}, recorded.policy()),
                 CancelledError);
    EXPECT_EQ(attempts, 1);
}

TEST(WithRetryTest, AStopEndsTheWaitAtOnce) {
    std::stop_source source;
    int attempts = 0;
    // Declared after source, so it is destroyed first and its destructor joins while source still
    // exists.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(50ms);
        source.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(withRetry(
                     [&]() -> int {
                         ++attempts;
                         throw Transient();
                     },
                     isTransient, source.get_token()),
                 CancelledError);
    // The stop comes after about 50 ms; sitting out the whole wait would break this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 450ms) << "gave up inside the 500 ms wait";
    EXPECT_EQ(attempts, 1);

    // Already stopped: not even one attempt.
    EXPECT_THROW(withRetry(
                     [&] {
                         ++attempts;
                         return 0;
                     },
                     isTransient, source.get_token()),
                 CancelledError);
    // The counter was not reset: it still holds the one attempt from above.
    EXPECT_EQ(attempts, 1);
}

}  // namespace
}  // namespace wendlemark
