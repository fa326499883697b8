/*
 * Holds the list of pairings in memory, writing each change to the database and then reading the
 * whole list back. Pausing, resuming and setting the concurrency start from the held row and go
 * through update(). Removal is asynchronous and works through the index, the database and the
 * conflict counts in that order.
 */
#include "state/pairings_notifier.h"

#include <algorithm>
#include <utility>

#include "services/async_steps.h"
#include "state/state_messages.h"
#include "util/errors.h"

namespace wendlemark {

namespace steps = async_steps;

PairingsNotifier::PairingsNotifier(AppDatabase& database, ConflictsNotifier& conflicts,
                                   IndexCleaner cleanIndex, QObject* parent)
    : QObject(parent),
      database_(database),
      conflicts_(conflicts),
      cleanIndex_(std::move(cleanIndex)),
      state_(database_.listPairings()) {
    // Checked at construction, since an empty std::function would otherwise throw only when the
    // first removal calls it.
    if (!cleanIndex_)
        throw ArgumentError("A pairings notifier needs an index cleaner");
}

// The pointer leads into state_, so it must not be kept across a reload(), which replaces the
// vector's contents.
const Pairing* PairingsNotifier::find(const std::string& id) const {
    const auto it = std::find_if(state_.begin(), state_.end(),
                                 [&id](const Pairing& pairing) { return pairing.id == id; });
    return it == state_.end() ? nullptr : &*it;
}

// Turns an unknown id into an exception, which stops the setters before they write.
const Pairing& PairingsNotifier::stored(const std::string& id) const {
    const Pairing* pairing = find(id);
    if (!pairing)
        throw StateError(std::string(state_messages::kNoElement));
    return *pairing;
}

const std::vector<Pairing>& PairingsNotifier::reload() {
    state_ = database_.listPairings();  // throw SqliteError
    emit changed();
    return state_;
}

void PairingsNotifier::add(const Pairing& pairing) {
    database_.insertPairing(pairing);  // throw ArgumentError, SqliteError
    reload();
}

void PairingsNotifier::update(const Pairing& pairing) {
    database_.updatePairing(pairing);  // throw ArgumentError, SqliteError
    reload();
}

void PairingsNotifier::setConcurrency(const std::string& id, std::int64_t concurrency) {
    // The new value goes into a copy, so the held row changes only through the reload after the
    // write.
    update(stored(id).copyWith({.concurrency = concurrency}));  // throw StateError, ...
}

void PairingsNotifier::pause(const std::string& id) {
    setPaused(id, true);
}

void PairingsNotifier::resume(const std::string& id) {
    setPaused(id, false);
}

void PairingsNotifier::setPaused(const std::string& id, bool paused) {
    update(stored(id).copyWith({.paused = paused}));  // throw StateError, ...
}

QFuture<void> PairingsNotifier::remove(const std::string& id) {
    auto promise = steps::startPromise<void>();
    steps::guarded(promise, [&] {
        // id and promise are captured by value because this call may have returned before the
        // cleaning finishes.
        steps::then(cleanIndex_(id), this, promise, [this, id, promise] {
            database_.deletePairing(id);  // throw SqliteError
            conflicts_.reload();          // throw SqliteError
            reload();                     // throw SqliteError
            // Reached only after both reloads, so whoever waits on the future finds the pairing
            // gone from state().
            steps::succeed(promise);
        });
    });
    return promise->future();
}

}  // namespace wendlemark
