/*
 * Gives QML the recent reports, the activity revision and counts of reports since a given time. A
 * change of the recent activity only marks the cached list stale; recent converts the reports to
 * maps when it is next read. The counts are not cached: each call asks the database and returns
 * through resultOf.
 */
#include "ui/bridge/home/activity_singleton.h"

#include <QDebug>
#include <cmath>
#include <set>
#include <utility>

#include "state/app_state.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"

namespace wendlemark {

namespace maps = state_maps;

ActivitySingleton::ActivitySingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state) {
    connect(&state_.recentActivity(), &DerivedCell::changed, this, [this] { take(); });
    connect(&state_.activityRevision(), &ActivityRevisionNotifier::changed, this,
            &ActivitySingleton::revisionChanged);
}

void ActivitySingleton::take() {
    // The flag must be set before the signal, as a binding may call recent during the emit and
    // would get the old list.
    recentStale_ = true;
    emit recentChanged();
}

QVariantList ActivitySingleton::recent() const {
    // Several changes between two reads cost one conversion.
    if (recentStale_) {
        recent_ = maps::toList(recentReports());
        recentStale_ = false;
    }
    return recent_;
}

const std::vector<PairingReport>& ActivitySingleton::recentReports() const {
    return state_.recentActivity().value();
}

std::int64_t ActivitySingleton::runsInThreeDays() const {
    return state_.recentActivity().runsInThreeDays();
}

double ActivitySingleton::revision() const {
    return static_cast<double>(state_.activityRevision().state());
}

void ActivitySingleton::refresh() {
    state_.activityRevision().refresh();
}

QVariantMap ActivitySingleton::countsSince(double sinceMs) {
    return resultOf([&] {
        // Rounds a fractional time from JavaScript down before the whole number check: 1500.7
        // becomes 1500.
        const auto counts = state_.database().reportCountsSince(
            maps::wholeNumber(QVariant(std::floor(sinceMs)), "sinceMs"));
        // Adds to what the map already holds, so the same function fills one pairing's map and
        // sums up the overall one.
        auto tally = [](const std::map<SyncStatus, std::int64_t>& byStatus, QVariantMap& into) {
            double total = 0;
            // Walks every status name, so a status without reports still gets its key with 0. The
            // index is cast to SyncStatus, so the names must stay in the order of the enum's
            // values, from 0.
            for (std::size_t i = 0; i < kSyncStatusNames.size(); ++i) {
                const auto status = static_cast<SyncStatus>(i);
                const auto it = byStatus.find(status);
                const double n = it == byStatus.end() ? 0.0 : static_cast<double>(it->second);
                const QString key = QString::fromUtf8(toName(status).data());
                into.insert(key, into.value(key).toDouble() + n);
                total += n;
            }
            into.insert(QStringLiteral("total"),
                        into.value(QStringLiteral("total")).toDouble() + total);
        };
        QVariantMap all;
        QVariantMap byPairing;
        // Seeds the overall map with zeros, so its keys exist even when there are no reports at
        // all.
        tally({}, all);
        for (const auto& [pairingId, byStatus] : counts) {
            QVariantMap one;
            tally(byStatus, one);
            // With 2 reports for one pairing and 3 for another, the overall total ends at 5.
            tally(byStatus, all);
            byPairing.insert(maps::text(pairingId), one);
        }
        all.insert(QStringLiteral("byPairing"), byPairing);
        return all;
    });
}

QVariantMap ActivitySingleton::countSince(double sinceMs) {
    return resultOf([&] {
        return QVariant(static_cast<double>(state_.database().reportCountSince(
            maps::wholeNumber(QVariant(std::floor(sinceMs)), "sinceMs"))));
    });
}

}  // namespace wendlemark
