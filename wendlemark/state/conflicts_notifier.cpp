#include "state/conflicts_notifier.h"

namespace wendlemark {

ConflictsNotifier::ConflictsNotifier(AppDatabase& database, QObject* parent)
    : QObject(parent), database_(database), state_(database_.openConflictCounts()) {}

std::int64_t ConflictsNotifier::countFor(const std::string& pairingId) const {
    const auto it = state_.find(pairingId);
    return it == state_.end() ? 0 : it->second;
}

const ConflictsNotifier::Counts& ConflictsNotifier::reload() {
    Counts next = database_.openConflictCounts();  // throw SqliteError
    // Every completed run reloads; the views that follow the counts query
    // again only when one of them moved.
    if (next != state_) {
        state_ = std::move(next);
        emit changed();
    }
    return state_;
}

}  // namespace wendlemark
