// A manual clock with timers that fire only when the test moves the clock on:
// advanceBy() fires every due timer in due order, each with the clock set to
// its own due time, including timers that callbacks start on the way. Shared
// by the core tests and the screens' harness, so it needs no test framework:
// a timer asked for out of range goes to misuseReporter() (the GoogleTest
// entry makes it a test failure) and then throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "services/platform/timer_factory.h"
#include "util/errors.h"

namespace wendlemark::testkit {

class ManualTimers final : public TimerFactory {
public:
    explicit ManualTimers(std::int64_t startMs = 1'700'000'000'000) : nowMs_(startMs) {}

    // Told of every misuse before it throws; by default nothing.
    static std::function<void(const std::string&)>& misuseReporter() {
        static std::function<void(const std::string&)> reporter;
        return reporter;
    }

    std::int64_t nowMs() const { return nowMs_; }
    // The clock to give alongside these timers.
    std::function<std::int64_t()> clock() {
        return [this] { return nowMs_; };
    }

    std::chrono::milliseconds maxDelay() const override {
        return std::chrono::milliseconds(std::numeric_limits<int>::max());
    }

    std::unique_ptr<OneShotTimer> startOneShot(std::chrono::milliseconds delay,
                                               std::function<void()> onTimeout) override {
        if (delay.count() < 0 || delay > maxDelay()) {
            if (misuseReporter())
                misuseReporter()("a timer of " + std::to_string(delay.count()) + " ms");
            throw ArgumentError("out of range", "delay", static_cast<std::int64_t>(delay.count()));
        }
        startedDelaysMs.push_back(delay.count());
        auto entry = std::make_shared<Entry>(
            Entry{nowMs_ + delay.count(), nextSeq_++, std::move(onTimeout)});
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    void advanceBy(std::int64_t ms) {
        const std::int64_t target = nowMs_ + ms;
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& e : entries_) {
                if (e->onTimeout && e->dueMs <= target &&
                    (!next || e->dueMs < next->dueMs ||
                     (e->dueMs == next->dueMs && e->seq < next->seq)))
                    next = e;
            }
            if (!next)
                break;
            nowMs_ = next->dueMs;
            std::function<void()> onTimeout = std::move(next->onTimeout);
            next->onTimeout = nullptr;
            onTimeout();
        }
        std::erase_if(entries_, [](const auto& e) { return !e->onTimeout; });
        nowMs_ = target;
    }

    // Moves the clock to `ms`: forwards as advanceBy() does; backwards
    // without firing anything (pending timers keep their due times).
    void setNow(std::int64_t ms) {
        if (ms >= nowMs_)
            advanceBy(ms - nowMs_);
        else
            nowMs_ = ms;
    }

    // Timers started and neither fired nor cancelled.
    std::size_t pendingCount() const {
        std::size_t n = 0;
        for (const auto& e : entries_)
            n += e->onTimeout ? 1 : 0;
        return n;
    }

    std::vector<std::int64_t> startedDelaysMs;

private:
    struct Entry {
        std::int64_t dueMs;
        std::uint64_t seq;
        std::function<void()> onTimeout;  // empty once fired or cancelled
    };
    class Handle final : public OneShotTimer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        ~Handle() override { entry_->onTimeout = nullptr; }

    private:
        std::shared_ptr<Entry> entry_;
    };

    std::int64_t nowMs_;
    std::uint64_t nextSeq_ = 1;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace wendlemark::testkit
