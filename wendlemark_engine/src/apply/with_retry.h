#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <stop_token>
#include <utility>

#include "util/errors.h"

namespace wendlemark {

// How often an action is tried and how long to wait between attempts.
struct RetryPolicy {
    int maxAttempts = 3;
    // Waited after the first failed attempt; each further wait doubles it, so
    // the defaults wait 500 ms and then 1000 ms: a transfer that meets a
    // passing network fault gets a second chance almost at once and a third
    // after the fault had a second to clear, while a dead server costs an
    // operation at most 1.5 s before the run moves on to the next one.
    std::chrono::milliseconds firstDelay{500};
    // Waits between attempts. Empty: a wait that gives way to the stop token
    // at once (sleepUnlessStopped). Tests put a recorder here.
    std::function<void(std::chrono::milliseconds, const std::stop_token&)> wait = {};
};

// Waits for `delay` or until stop is requested, whichever comes first;
// throws CancelledError in the second case.
void sleepUnlessStopped(std::chrono::milliseconds delay, const std::stop_token& stop);

// Runs `action` until it succeeds, at most policy.maxAttempts times. A failed
// attempt is tried again only when `isTransient` says the error is worth it
// and stop was not requested; otherwise that error is rethrown at once, as is
// the error of the last attempt. CancelledError and exceptions that are not
// std::exception are never retried.
template <typename Action>
auto withRetry(Action&& action, const std::function<bool(const std::exception&)>& isTransient,
               const std::stop_token& stop, const RetryPolicy& policy = {}) -> decltype(action()) {
    std::chrono::milliseconds delay = policy.firstDelay;
    for (int attempt = 1;; ++attempt) {
        throwIfStopped(stop);
        try {
            return action();
        } catch (const CancelledError&) {
            throw;
        } catch (const std::exception& error) {
            if (attempt >= policy.maxAttempts || stop.stop_requested() || !isTransient(error)) {
                throw;
            }
        }
        if (policy.wait) {
            policy.wait(delay, stop);
        } else {
            sleepUnlessStopped(delay, stop);  // throw CancelledError
        }
        delay *= 2;
    }
}

}  // namespace wendlemark
