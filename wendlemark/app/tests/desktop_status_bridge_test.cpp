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

}  // namespace
}  // namespace wendlemark
