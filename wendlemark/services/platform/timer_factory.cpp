#include "services/platform/timer_factory.h"

#include <QObject>
#include <QTimerEvent>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <unordered_map>
#include <utility>

#include "services/sync/coordinator_log.h"
#include "util/errors.h"

namespace wendlemark {

// One QObject carries every timer of the factory, so a timer costs a map
// entry rather than an object. Timers are known by a token of their own:
// Qt reuses timer ids, and a handle destroyed after its timer fired must not
// cancel a later timer that got the same id.
class QtTimerFactory::Host final : public QObject {
public:
    std::uint64_t start(int delayMs, std::function<void()> onTimeout) {
        const int timerId = startTimer(delayMs, Qt::PreciseTimer);
        if (timerId == 0)
            throw StateError("Could not start a timer");
        const std::uint64_t token = nextToken_++;
        byToken_.emplace(token, Entry{timerId, std::move(onTimeout)});
        tokenByTimerId_.emplace(timerId, token);
        return token;
    }

    void cancel(std::uint64_t token) {
        const auto it = byToken_.find(token);
        if (it == byToken_.end())
            return;  // fired already
        killTimer(it->second.timerId);
        tokenByTimerId_.erase(it->second.timerId);
        byToken_.erase(it);
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        const int timerId = event->timerId();
        killTimer(timerId);
        const auto tokenIt = tokenByTimerId_.find(timerId);
        if (tokenIt == tokenByTimerId_.end())
            return;
        const auto it = byToken_.find(tokenIt->second);
        // Taken out before the call, so that the callback may destroy its own
        // handle or start new timers.
        std::function<void()> onTimeout = std::move(it->second.onTimeout);
        byToken_.erase(it);
        tokenByTimerId_.erase(tokenIt);
        try {
            onTimeout();
        } catch (const std::exception& error) {
            qCWarning(lcCoordinator) << "A timer callback failed:" << error.what();
        } catch (...) {
            qCWarning(lcCoordinator) << "A timer callback failed";
        }
    }

private:
    struct Entry {
        int timerId;
        std::function<void()> onTimeout;
    };
    std::uint64_t nextToken_ = 1;
    std::unordered_map<std::uint64_t, Entry> byToken_;
    std::unordered_map<int, std::uint64_t> tokenByTimerId_;
};

namespace {

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer(std::weak_ptr<QtTimerFactory::Host> host, std::uint64_t token)
        : host_(std::move(host)), token_(token) {}
    ~QtOneShotTimer() override {
        if (auto host = host_.lock())
            host->cancel(token_);
    }

private:
    std::weak_ptr<QtTimerFactory::Host> host_;
    std::uint64_t token_;
};

}  // namespace

QtTimerFactory::QtTimerFactory() : host_(std::make_shared<Host>()) {}

QtTimerFactory::~QtTimerFactory() = default;

std::chrono::milliseconds QtTimerFactory::maxDelay() const {
    return std::chrono::milliseconds(std::numeric_limits<int>::max());
}

std::unique_ptr<OneShotTimer> QtTimerFactory::startOneShot(std::chrono::milliseconds delay,
                                                           std::function<void()> onTimeout) {
    if (delay.count() < 0 || delay > maxDelay())
        throw ArgumentError("must be between 0 and the longest timer", "delay",
                            static_cast<std::int64_t>(delay.count()));
    const std::uint64_t token = host_->start(static_cast<int>(delay.count()), std::move(onTimeout));
    return std::make_unique<QtOneShotTimer>(host_, token);
}

}  // namespace wendlemark
