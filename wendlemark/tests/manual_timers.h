// A manual clock with timers that fire only when the test moves the clock on:
// advanceBy() fires every due timer in due order, each with the clock set to
// its own due time, including timers that callbacks start on the way.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "services/timer_factory.h"
#include "util/errors.h"

namespace wendlemark::testkit {

class ManualTimers final : public TimerFactory {
public:
    explicit ManualTimers(std::int64_t startMs = 1'700'000'000'000) : nowMs_(startMs) {}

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
            ADD_FAILURE() << "a timer of " << delay.count() << " ms";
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
