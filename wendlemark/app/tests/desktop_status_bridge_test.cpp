/*
 * Checks the two steps that lead from the pairings to the one status in the tray. trayKindOf turns
 * a pairing and its status into a kind, and desktopStatusOf reduces the kinds of all pairings to a
 * single status by priority. Both are plain functions, so the tables need neither a tray nor a
 * database.
 */
#include "app/desktop_status_bridge.h"

#include <gtest/gtest.h>

namespace wendlemark {
namespace {

TEST(DesktopStatusBridgeTest, TheStatusOfAllPairingsByPriority) {
    using K = PairingStatusKind;
    struct Row {
        const char* what;
        std::vector<K> statuses;
        DesktopStatus expected;
    };
    // The order is syncing, attention, error, idle. In the mixed rows the winner never stands
    // first, so simply taking the first kind would fail.
    const Row rows[] = {
        {"no pairings", {}, DesktopStatus::noPairings},
        {"one idle", {K::idle}, DesktopStatus::upToDate},
        {"syncing beats error", {K::error, K::syncing}, DesktopStatus::syncing},
        {"syncing beats attention", {K::attention, K::idle, K::syncing}, DesktopStatus::syncing},
        {"attention beats error", {K::error, K::attention}, DesktopStatus::needsAttention},
        {"error beats idle", {K::idle, K::error, K::idle}, DesktopStatus::syncFailed},
        {"all idle", {K::idle, K::idle}, DesktopStatus::upToDate},
    };
    for (const Row& row : rows)
        EXPECT_EQ(desktopStatusOf(row.statuses), row.expected) << row.what;
}

TEST(DesktopStatusBridgeTest, APairingCountsForTheTrayAsThePairingsSectionShowsIt) {
    using K = PairingStatusKind;
    // Builds an idle status that still remembers how its last run ended.
    const auto idleAfter = [](SyncStatus status) {
        SyncReport report;
        report.status = status;
        return PairingStatus{StatusIdle{report}};
    };
    struct Row {
        const char* what;
        bool paused;
        PairingStatus status;
        K expected;
    };
    // While idle, the last report decides: failed counts as an error, partial does not. Pausing
    // silences errors, but not a run in progress.
    const Row rows[] = {
        {"never ran", false, StatusIdle{}, K::idle},
        {"last run ok", false, idleAfter(SyncStatus::ok), K::idle},
        {"last run partial", false, idleAfter(SyncStatus::partial), K::idle},
        {"last run failed (as at start)", false, idleAfter(SyncStatus::failed), K::error},
        {"last run stopped at the delete guard (as at start)", false,
         idleAfter(SyncStatus::attention), K::attention},
        {"in error", false, StatusError{"boom"}, K::error},
        {"waiting for approval", false, StatusAttention{}, K::attention},
        {"syncing", false, StatusSyncing{}, K::syncing},
        {"paused after a failed run", true, idleAfter(SyncStatus::failed), K::idle},
        {"paused in error", true, StatusError{"boom"}, K::idle},
        {"paused while its run goes on", true, StatusSyncing{}, K::syncing},
    };
    for (const Row& row : rows) {
        Pairing pairing;
        pairing.paused = row.paused;
        EXPECT_EQ(trayKindOf(pairing, row.status), row.expected) << row.what;
    }
}

}  // namespace
}  // namespace wendlemark
