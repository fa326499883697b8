#include "state/recent_activity_cell.h"

#include <optional>
#include <utility>

namespace wendlemark {

RecentActivityCell::RecentActivityCell(AppDatabase& database, SyncControllerRegistry& controllers,
                                       PairingsNotifier& pairings,
                                       ActivityRevisionNotifier& activityRevision, QObject* parent)
    : DerivedCell("Reading the recent activity", parent), database_(database) {
    connect(&controllers, &SyncControllerRegistry::statusChangedBeyondProgress, this,
            &RecentActivityCell::markDirty);
    connect(&controllers, &SyncControllerRegistry::revisionChanged, this,
            &RecentActivityCell::markDirty);
    connect(&pairings, &PairingsNotifier::changed, this, &RecentActivityCell::markDirty);
    connect(&activityRevision, &ActivityRevisionNotifier::changed, this,
            &RecentActivityCell::markDirty);
}

const std::vector<PairingReport>& RecentActivityCell::value() {
    ensureFresh();
    return value_;
}

void RecentActivityCell::recompute() {
    // throw SqliteError, FormatError: before anything held is touched.
    std::vector<AppDatabase::ReportKey> keys = database_.listRecentReportKeys();
    // Both lists run newest first (start, then id, descending): the rows
    // held are found walking along.
    const auto newer = [](const AppDatabase::ReportKey& a, const AppDatabase::ReportKey& b) {
        return a.startedAtMs != b.startedAtMs ? a.startedAtMs > b.startedAtMs : a.id > b.id;
    };
    constexpr std::size_t kNotHeld = static_cast<std::size_t>(-1);
    std::vector<std::size_t> heldAt(keys.size(), kNotHeld);
    std::vector<PairingReport> read;
    std::size_t held = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        while (held < keys_.size() && newer(keys_[held], keys[i]))
            ++held;
        if (held < keys_.size() && keys_[held] == keys[i]) {
            heldAt[i] = held++;
            continue;
        }
        std::optional<PairingReport> report = database_.reportWithId(keys[i].id);
        if (!report) {
            // Deleted since the keys were read: the list read whole, and
            // every report read anew next time.
            value_ = database_.listRecentReports();
            keys_.clear();
            return;
        }
        read.push_back(std::move(*report));
    }

    std::vector<PairingReport> next;
    next.reserve(keys.size());
    std::size_t fresh = 0;
    for (const std::size_t at : heldAt)
        next.push_back(at != kNotHeld ? std::move(value_[at]) : std::move(read[fresh++]));
    value_ = std::move(next);
    keys_ = std::move(keys);
}

}  // namespace wendlemark
