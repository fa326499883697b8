#include "state/recent_activity_cell.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace wendlemark {

RecentActivityCell::RecentActivityCell(AppDatabase& database, SyncControllerRegistry& controllers,
                                       PairingsNotifier& pairings,
                                       ActivityRevisionNotifier& activityRevision,
                                       std::function<std::int64_t()> nowMs, QObject* parent)
    : DerivedCell("Reading the recent activity", parent),
      database_(database),
      nowMs_(std::move(nowMs)) {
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

std::int64_t RecentActivityCell::runsInThreeDays() {
    ensureFresh();
    return runsInThreeDays_;
}

void RecentActivityCell::recompute() {
    // The keys and the reports they lack come from one state of the file.
    // throw SqliteError, FormatError: before anything held is touched.
    database_.inOneRead([this] { recomputeInRead(); });
}

void RecentActivityCell::recomputeInRead() {
    std::vector<AppDatabase::ReportKey> keys = database_.listRecentReportKeys();
    // When the list holds every report, or its oldest started before the
    // 72 hours, the runs within them are all listed.
    const std::int64_t since = nowMs_() - std::int64_t{72} * 3600 * 1000;
    const std::int64_t runs = keys.size() < AppDatabase::kRecentReportCount ||
                                      (!keys.empty() && keys.back().startedAtMs < since)
                                  ? std::count_if(keys.begin(), keys.end(),
                                                  [since](const AppDatabase::ReportKey& key) {
                                                      return key.startedAtMs >= since;
                                                  })
                                  : database_.reportCountSince(since);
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
            runsInThreeDays_ = runs;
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
    runsInThreeDays_ = runs;
}

}  // namespace wendlemark
