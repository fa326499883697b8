// One-shot timers for the coordinator's schedules and debounces. The
// application uses the event loop's own timers (QtTimerFactory); tests use a
// manual clock whose timers fire when the test moves the clock on.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace wendlemark {

// A started one-shot timer. Destroying it cancels it: its callback is not
// called afterwards. It may be destroyed from inside its own callback.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;

    // The longest delay one timer takes; a longer wait is a series of timers.
    virtual std::chrono::milliseconds maxDelay() const = 0;

    // Calls `onTimeout` once, `delay` from now, on the calling thread's event
    // loop, unless the returned timer is destroyed first.
    // throw ArgumentError (delay below zero or above maxDelay())
    virtual std::unique_ptr<OneShotTimer> startOneShot(std::chrono::milliseconds delay,
                                                       std::function<void()> onTimeout) = 0;
};

// Timers of the Qt event loop of the thread that creates the factory (the
// main thread). A Qt timer holds its interval in one int of milliseconds,
// which is about 24.8 days. The timers are precise: they never fire early.
class QtTimerFactory final : public TimerFactory {
public:
    QtTimerFactory();
    ~QtTimerFactory() override;
    QtTimerFactory(const QtTimerFactory&) = delete;
    QtTimerFactory& operator=(const QtTimerFactory&) = delete;

    std::chrono::milliseconds maxDelay() const override;
    std::unique_ptr<OneShotTimer> startOneShot(std::chrono::milliseconds delay,
                                               std::function<void()> onTimeout) override;

    class Host;  // the implementation's, opaque here

private:
    std::shared_ptr<Host> host_;
};

}  // namespace wendlemark
