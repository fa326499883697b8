// Shared pieces of the coordinator tests: pairings of each schedule kind, run
// callbacks the test answers, and readable output of the coordinator's values.
#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/pairing.h"
#include "services/sync/schedule_runtime.h"
#include "services/sync/sync_admission.h"
#include "services/sync/sync_coordinator.h"
#include "util/errors.h"

namespace wendlemark {

inline void PrintTo(const ScheduleRuntime& runtime, std::ostream* os) {
    *os << "{nextRunAtMs=";
    if (runtime.nextRunAtMs)
        *os << *runtime.nextRunAtMs;
    else
        *os << "none";
    *os << ", watching=" << (runtime.watching ? "true" : "false") << "}";
}

inline void PrintTo(SyncAdmissionResult result, std::ostream* os) {
    *os << toName(result);
}

namespace testkit {

inline Pairing pairingOf(std::string id, ScheduleKind kind,
                         std::optional<std::int64_t> intervalMinutes = std::nullopt,
                         std::string localPath = "/nonexistent-folder") {
    Pairing p;
    p.id = id;
    p.name = "Pairing " + id;
    p.localPath = std::move(localPath);
    p.accountId = "acc";
    p.direction = "push";
    p.scheduleKind = kind;
    p.intervalMinutes = intervalMinutes;
    return p;
}
inline Pairing manualPairing(std::string id) {
    return pairingOf(std::move(id), ScheduleKind::manual);
}
inline Pairing intervalPairing(std::string id, std::optional<std::int64_t> minutes) {
    return pairingOf(std::move(id), ScheduleKind::interval, minutes);
}
inline Pairing watchedPairing(std::string id, std::string localPath) {
    return pairingOf(std::move(id), ScheduleKind::onChange, std::nullopt, std::move(localPath));
}
inline Pairing paused(Pairing p) {
    p.paused = true;
    return p;
}

// Run callbacks that record every call and leave its answer to the test,
// unless `answerAtOnce` is set (then every run answers true at once).
class ScriptedRuns {
public:
    struct Call {
        std::string pairingId;
        std::optional<std::int64_t> approvedDeleteCount;
        std::shared_ptr<QPromise<bool>> promise;
    };

    bool answerAtOnce = false;
    std::vector<Call> calls;
    std::vector<std::pair<std::string, std::string>> errors;  // onError (id, message)
    // What lastRunStartedAtMs answers; none for a pairing not in it. A
    // pairing in `unreadableLastRuns` makes it throw.
    std::map<std::string, std::int64_t> lastRuns;
    std::set<std::string> unreadableLastRuns;

    SyncCoordinatorCallbacks callbacks() {
        SyncCoordinatorCallbacks c;
        c.runSync = [this](const std::string& id) { return call(id, std::nullopt); };
        c.runSyncApproved = [this](const std::string& id, std::int64_t n) { return call(id, n); };
        c.onError = [this](const std::string& id, const std::string& message) {
            errors.emplace_back(id, message);
        };
        c.lastRunStartedAtMs = [this](const std::string& id) -> std::optional<std::int64_t> {
            if (unreadableLastRuns.count(id))
                throw StateError("the activity log cannot be read");
            const auto it = lastRuns.find(id);
            return it == lastRuns.end() ? std::nullopt : std::optional(it->second);
        };
        return c;
    }

    std::vector<std::string> calledIds() const {
        std::vector<std::string> ids;
        for (const Call& c : calls)
            ids.push_back(c.pairingId);
        return ids;
    }

    void answer(std::size_t index, bool ran = true) {
        QPromise<bool>& p = *calls.at(index).promise;
        p.addResult(ran);
        p.finish();
    }
    template <typename E>
    void fail(std::size_t index, const E& error) {
        QPromise<bool>& p = *calls.at(index).promise;
        p.setException(std::make_exception_ptr(error));
        p.finish();
    }
    // The callback's promise goes away unanswered.
    void drop(std::size_t index) { calls.at(index).promise.reset(); }

private:
    QFuture<bool> call(const std::string& id, std::optional<std::int64_t> approved) {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> future = promise->future();
        calls.push_back(Call{id, approved, promise});
        if (answerAtOnce)
            answer(calls.size() - 1);
        return future;
    }
};

// Lets the chain take every step that needs no answer from the test.
inline void settle() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

}  // namespace testkit
}  // namespace wendlemark
