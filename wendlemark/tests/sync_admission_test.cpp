/*
 * Exercises the gate that keeps syncs from starting while some holder needs them stopped. A hold
 * comes from suspending the whole gate or one pairing, and the gate opens again when the last
 * overlapping hold is released or destroyed. The last test checks the conversions between names
 * and enum values.
 */
#include "services/sync/sync_admission.h"

#include <gtest/gtest.h>

namespace wendlemark {
namespace {

TEST(SyncAdmissionGateTest, OverlappingHoldsOpenTheGateOnlyWhenTheLastIsReleased) {
    SyncAdmissionGate gate;
    EXPECT_FALSE(gate.isSuspended());
    auto importHold = gate.suspend();
    auto resolverHold = gate.suspend();
    importHold.release();
    EXPECT_TRUE(gate.isSuspended()) << "the import must not resume the resolver's hold";
    importHold.release();  // a second release changes nothing
    EXPECT_TRUE(gate.isSuspended());
    {
        // Moving hands the hold over, so leaving this block destroys its new owner and opens the
        // gate, although resolverHold still exists.
        auto moved = std::move(resolverHold);
        EXPECT_FALSE(resolverHold.isHeld());
        EXPECT_TRUE(moved.isHeld());
    }
    EXPECT_FALSE(gate.isSuspended());
}

TEST(SyncAdmissionGateTest, AHoldThatOutlivesItsGateReleasesNothing) {
    // Declared outside the block so that it is still there when the gate is destroyed.
    SyncAdmissionGate::Hold hold;
    {
        SyncAdmissionGate gate;
        hold = gate.suspend();
        EXPECT_TRUE(gate.isSuspended());
    }
    EXPECT_FALSE(hold.isHeld());
    hold.release();
}

TEST(SyncAdmissionGateTest, APairingHoldCoversThatPairingOnly) {
    SyncAdmissionGate gate;
    auto a = gate.suspendPairing("a");
    auto a2 = gate.suspendPairing("a");
    EXPECT_FALSE(gate.isSuspended());
    EXPECT_TRUE(gate.isSuspendedFor("a"));
    EXPECT_FALSE(gate.isSuspendedFor("b"));
    a.release();
    EXPECT_TRUE(gate.isSuspendedFor("a"));
    a2.release();
    EXPECT_FALSE(gate.isSuspendedFor("a"));
    // A hold of the whole gate also covers "b", which has no hold of its own.
    auto all = gate.suspend();
    EXPECT_TRUE(gate.isSuspendedFor("b"));
    EXPECT_THROW((void)gate.suspendPairing(""), ArgumentError);
}

TEST(SyncAdmissionGateTest, NamesAreTheDeclaredOnes) {
    EXPECT_EQ(toName(SyncTrigger::background), "background");
    EXPECT_EQ(syncTriggerFromName("manual"), SyncTrigger::manual);
    EXPECT_EQ(syncTriggerFromName("Manual"), std::nullopt);
    EXPECT_EQ(toName(SyncAdmissionResult::unavailable), "unavailable");
}

}  // namespace
}  // namespace wendlemark
