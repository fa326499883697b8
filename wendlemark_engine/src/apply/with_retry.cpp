#include "apply/with_retry.h"

#include <condition_variable>
#include <mutex>

namespace wendlemark {

void sleepUnlessStopped(std::chrono::milliseconds delay, const std::stop_token& stop) {
    throwIfStopped(stop);
    if (delay.count() > 0) {
        std::mutex mutex;
        std::condition_variable_any wakeup;
        std::unique_lock lock(mutex);
        // Nothing notifies: the wait ends at the deadline or, through the
        // stop token's own callback, as soon as stop is requested.
        wakeup.wait_for(lock, stop, delay, [] { return false; });
    }
    throwIfStopped(stop);
}

}  // namespace wendlemark
