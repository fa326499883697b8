/*
 * Exercises the one-shot timers on a real Qt event loop, which the waits keep running. The tests
 * cover order and earliest firing time, cancelling through the returned handle, and the accepted
 * range of delays. A timer lives as long as its handle, so each test keeps the handles it needs.
 */
#include "services/platform/timer_factory.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <limits>
#include <memory>
#include <vector>

#include "util/errors.h"
#include "wait_for.h"

namespace wendlemark {
namespace {

using std::chrono::milliseconds;

TEST(QtTimerFactoryTest, TimersFireOnceInOrderAndNeverEarly) {
    QtTimerFactory timers;
    std::vector<int> fired;
    QElapsedTimer clock;
    clock.start();
    qint64 secondAt = -1;
    auto second = timers.startOneShot(milliseconds(30), [&] {
        secondAt = clock.elapsed();
        fired.push_back(2);
    });
    // Started second but due first, so the order of firing must follow the delay.
    auto first = timers.startOneShot(milliseconds(0), [&] { fired.push_back(1); });
    ASSERT_TRUE(testkit::waitUntil([&] { return fired.size() == 2; }, 5000));
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    EXPECT_GE(secondAt, 30);
    // Keeps the loop running for another 40 ms, longer than either delay, to catch a timer that
    // fires twice.
    testkit::waitUntil([] { return false; }, 40);
    EXPECT_EQ(fired.size(), 2u);
}

TEST(QtTimerFactoryTest, ADestroyedTimerNeverFiresAndAFiredOnesHandleCancelsNothingLater) {
    QtTimerFactory timers;
    int cancelled = 0;
    int later = 0;
    std::unique_ptr<OneShotTimer> self;
    bool selfFired = false;
    // The handle is destroyed before the event loop runs again, so this callback must never run.
    timers.startOneShot(milliseconds(1), [&] { ++cancelled; }).reset();
    // Destroying its own handle from inside the callback is allowed.
    self = timers.startOneShot(milliseconds(1), [&] {
        selfFired = true;
        self.reset();
    });
    ASSERT_TRUE(testkit::waitUntil([&] { return selfFired; }, 5000));
    // Qt hands a fired timer's id to the next timer; the old handle must not
    // cancel it.
    bool firstFired = false;
    auto first = timers.startOneShot(milliseconds(0), [&] { firstFired = true; });
    ASSERT_TRUE(testkit::waitUntil([&] { return firstFired; }, 5000));
    auto next = timers.startOneShot(milliseconds(5), [&] { ++later; });
    // This handle's timer has already fired, while next is still pending.
    first.reset();
    ASSERT_TRUE(testkit::waitUntil([&] { return later == 1; }, 5000));
    EXPECT_EQ(cancelled, 0);
}

TEST(QtTimerFactoryTest, ADelayOutsideOneTimerIsRefused) {
    QtTimerFactory timers;
    EXPECT_EQ(timers.maxDelay(), milliseconds(std::numeric_limits<int>::max()));
    EXPECT_THROW((void)timers.startOneShot(milliseconds(-1), [] {}), ArgumentError);
    EXPECT_THROW((void)timers.startOneShot(timers.maxDelay() + milliseconds(1), [] {}),
                 ArgumentError);
}

}  // namespace
}  // namespace wendlemark
