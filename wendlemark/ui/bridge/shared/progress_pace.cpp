/*
 * Decides per key whether a fresh fraction is shown or the last one stays. A value held back is
 * not stored: it only arms the one timer, and retake_ must make the owner call shown() again with
 * the value then current.
 */
#include "ui/bridge/shared/progress_pace.h"

#include <algorithm>
#include <utility>

namespace wendlemark {

ProgressPace::ProgressPace(std::function<void()> retake, QObject* parent)
    : QObject(parent), retake_(std::move(retake)) {
    clock_.start();
    timer_.setSingleShot(true);
    // A coarse timer may fire a little early, before the interval is over,
    // and the value would then be held back once more.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (retake_)
            retake_();
    });
}

double ProgressPace::shown(const QString& key, double fresh) {
    if (fresh < 0) {
        shown_.erase(key);
        return kNone;
    }
    const qint64 now = clock_.elapsed();
    const auto it = shown_.find(key);
    if (it == shown_.end() || it->second.value < 0 || fresh < it->second.value ||
        now - it->second.atMs >= kIntervalMs) {
        // An unchanged value keeps its old time, so that the next real change need not wait for
        // it.
        if (it == shown_.end() || fresh != it->second.value)
            shown_.insert_or_assign(key, Shown{fresh, now});
        return fresh;
    }
    if (fresh != it->second.value) {
        const int left = static_cast<int>(kIntervalMs - (now - it->second.atMs));
        // All keys share the timer, so it is only ever moved earlier. A value shown at 1000 ms and
        // a new one at 1100 leave 150, and the timer starts with 151, just past the interval.
        if (!timer_.isActive() || timer_.remainingTime() > left)
            timer_.start(std::max(left, 0) + 1);
    }
    return it->second.value;
}

double byteFraction(std::int64_t bytesDone, std::int64_t bytesTotal) {
    if (bytesTotal <= 0)
        return ProgressPace::kNone;
    return std::clamp(static_cast<double>(bytesDone) / static_cast<double>(bytesTotal), 0.0, 1.0);
}

}  // namespace wendlemark
