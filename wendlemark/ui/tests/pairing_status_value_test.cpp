/*
 * Checks how a PairingStatusValue, built from one of the status structs, reads to the screens: the
 * kind comes back as a text, counts and byte figures as doubles, and a report, plan or path as a
 * QVariant that is invalid when the status has none. The values are built in place from plain
 * structs, so the tests share no state and can run in either order.
 */
#include "ui/bridge/shared/pairing_status_value.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace wendlemark {
namespace {

TEST(PairingStatusValueTest, WhatAKindDoesNotHaveIsAbsent) {
    const PairingStatusValue idle(StatusIdle{});
    EXPECT_EQ(idle.kind(), QStringLiteral("idle"));
    EXPECT_FALSE(idle.report().isValid());
    EXPECT_FALSE(idle.plan().isValid());
    EXPECT_EQ(PairingStatusValue().kind(), QStringLiteral("idle")) << "the default never ran";

    // The second field reads back as total, the third as path and the last two as bytesDone and
    // bytesTotal.
    const PairingStatusValue syncing(StatusSyncing{2, 9, std::nullopt, 512, 2048});
    EXPECT_EQ(syncing.kind(), QStringLiteral("syncing"));
    EXPECT_FALSE(syncing.path().isValid());
    EXPECT_EQ(syncing.total(), 9.0);
    EXPECT_EQ(syncing.bytesDone(), 512.0);
    EXPECT_EQ(syncing.bytesTotal(), 2048.0);
    EXPECT_FALSE(syncing.report().isValid());
    EXPECT_EQ(PairingStatusValue(StatusSyncing{0, 0, "a/b.txt", 0, 0}).path(),
              QVariant(QStringLiteral("a/b.txt")));
}

TEST(PairingStatusValueTest, TheReportAndThePlanKeepTheirFigures) {
    SyncReport report;
    report.startedAtMs = 1709629200123;
    report.bytesTransferred = (std::int64_t{1} << 53);  // 8 PiB: still exact as a double
    report.status = SyncStatus::partial;
    report.notes = {"resolved 1 conflict"};
    const QVariant shown = PairingStatusValue(StatusIdle{report}).report();
    // Stops here on a wrong type, since value() would then hand back a default-built figure set
    // and the checks below would fail for a misleading reason.
    ASSERT_TRUE(shown.canConvert<SyncReportValue>());
    const auto value = shown.value<SyncReportValue>();
    EXPECT_EQ(value.startedAtMs(), 1709629200123.0);
    EXPECT_EQ(value.bytesTransferred(), 9007199254740992.0);
    EXPECT_EQ(value.status(), QStringLiteral("partial"));
    EXPECT_EQ(value.notes(), QStringList{QStringLiteral("resolved 1 conflict")});

    // One upload of 100 bytes and a delete on each side: deleteCount adds both sides to 2, while
    // the deletes add nothing to the bytes.
    std::vector<SyncOp> ops{{OpKind::upload, "a", 100, std::nullopt},
                            {OpKind::deleteRemote, "b", 0, std::nullopt},
                            {OpKind::deleteLocal, "c", 0, std::nullopt}};
    const PairingStatusValue attention(StatusAttention{SyncPlan(ops, 30)});
    EXPECT_EQ(attention.kind(), QStringLiteral("attention"));
    const auto plan = attention.plan().value<SyncPlanFigures>();
    EXPECT_EQ(plan.deleteCount(), 2.0);
    EXPECT_EQ(plan.transferCount(), 1.0);
    EXPECT_EQ(plan.targetFileCount(), 30.0);
    EXPECT_EQ(plan.totalBytes(), 100.0);

    const PairingStatusValue error(StatusError{"Exception: x"});
    EXPECT_EQ(error.kind(), QStringLiteral("error"));
    EXPECT_EQ(error.message(), QStringLiteral("Exception: x"));
    // A plain number has no absent state, so an error reads 0 here.
    EXPECT_EQ(error.done(), 0.0);
}

}  // namespace
}  // namespace wendlemark
