/*
 * Checks the tallies a sync plan derives from its operation list and the guard that flags plans
 * deleting too much. A helper builds synthetic operation lists with a fixed size per kind, so
 * expected byte totals can be worked out by hand. One table-driven test compares counts, bytes and
 * guard verdict; a second checks that constructor arguments can be read back and that kinds map to
 * and from names.
 */
#include "model/sync_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wendlemark {
namespace {

// Conflicts are the last parameter but are added before the deletes, so list order differs from
// argument order.
std::vector<SyncOp> ops(int uploads, int downloads, int deleteRemotes, int deleteLocals,
                        int conflicts) {
    std::vector<SyncOp> out;
    // Shared by all add calls, so every relPath in one list is unique across kinds.
    int n = 0;
    const auto add = [&](OpKind kind, int count, std::int64_t size) {
        for (int i = 0; i < count; ++i) {
            SyncOp op{kind, "f" + std::to_string(n++), size, std::nullopt};
            if (kind == OpKind::conflict)
                op.conflictRelPath = op.relPath + " (conflict)";
            out.push_back(op);
        }
    };
    add(OpKind::upload, uploads, 100);
    add(OpKind::download, downloads, 10);
    add(OpKind::conflict, conflicts, 8);  // a 3-byte local and a 5-byte remote version
    add(OpKind::deleteRemote, deleteRemotes, 0);
    add(OpKind::deleteLocal, deleteLocals, 0);
    return out;
}

struct PlanRow {
    std::string name;
    SyncPlan plan;
    std::int64_t deletes;
    std::int64_t transfers;
    std::int64_t conflicts;
    std::int64_t bytes;
    bool trips;
};

TEST(SyncPlanTest, CountsAndDeleteGuard) {
    // The guard rows pin two conditions: 9 deletes of 9 files pass, while 10 of 39 (about 25.6%)
    // trip and 10 of 40 (exactly 25%) do not. The mixed row's bytes are 2*100 + 3*10 + 1*8 = 238.
    // A third constructor argument overrides the computed verdict either way.
    const PlanRow rows[] = {
        {"empty plan", SyncPlan({}, 0), 0, 0, 0, 0, false},
        {"default plan", SyncPlan(), 0, 0, 0, 0, false},
        {"mixed kinds", SyncPlan(ops(2, 3, 1, 1, 1), 1000), 2, 6, 1, 238, false},
        {"a conflict counts as a transfer", SyncPlan(ops(0, 0, 0, 0, 1), 5), 0, 1, 1, 8, false},
        {"10 of 39 deletes trip", SyncPlan(ops(0, 0, 10, 0, 0), 39), 10, 0, 0, 0, true},
        {"10 of 40 deletes do not", SyncPlan(ops(0, 0, 10, 0, 0), 40), 10, 0, 0, 0, false},
        {"local deletes count the same", SyncPlan(ops(0, 0, 0, 10, 0), 39), 10, 0, 0, 0, true},
        {"9 deletes never trip", SyncPlan(ops(0, 0, 9, 0, 0), 0), 9, 0, 0, 0, false},
        {"9 deletes of 9 files", SyncPlan(ops(0, 0, 9, 0, 0), 9), 9, 0, 0, 0, false},
        {"all files deleted", SyncPlan(ops(0, 0, 50, 0, 0), 50), 50, 0, 0, 0, true},
        {"transfers do not count towards the guard", SyncPlan(ops(30, 0, 10, 0, 0), 40), 10, 30, 0,
         3000, false},
        {"two-way verdict false beats the counts", SyncPlan(ops(0, 0, 6, 6, 0), 12, false), 12, 0,
         0, 0, false},
        {"two-way verdict true beats the counts", SyncPlan(ops(1, 0, 1, 0, 0), 100000, true), 1, 1,
         0, 100, true},
    };
    for (const auto& row : rows) {
        // EXPECT keeps going after a mismatch, and the row name identifies the failing case.
        EXPECT_EQ(row.plan.deleteCount(), row.deletes) << row.name;
        EXPECT_EQ(row.plan.transferCount(), row.transfers) << row.name;
        EXPECT_EQ(row.plan.conflictCount(), row.conflicts) << row.name;
        EXPECT_EQ(row.plan.totalBytes(), row.bytes) << row.name;
        EXPECT_EQ(row.plan.tripsDeleteGuard(), row.trips) << row.name;
    }
}

TEST(SyncPlanTest, KeepsItsFields) {
    const SyncPlan oneWay(ops(1, 0, 1, 0, 0), 7);
    EXPECT_EQ(oneWay.targetFileCount(), 7);
    // Without an explicit verdict the field stays empty, distinct from a stored false.
    EXPECT_EQ(oneWay.deleteGuard(), std::nullopt);
    // ASSERT stops the test here, since the indexing below needs both elements.
    ASSERT_EQ(oneWay.ops().size(), 2u);
    EXPECT_EQ(oneWay.ops()[0].kind, OpKind::upload);
    EXPECT_EQ(oneWay.ops()[1].kind, OpKind::deleteRemote);
    EXPECT_EQ(SyncPlan({}, 3, false).deleteGuard(), false);
    EXPECT_EQ(toName(OpKind::deleteLocal), "deleteLocal");
    EXPECT_EQ(opKindFromName("conflict"), OpKind::conflict);
}

}  // namespace
}  // namespace wendlemark
