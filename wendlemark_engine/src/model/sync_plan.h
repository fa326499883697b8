#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/sync_op.h"

namespace wendlemark {

// The delete guard's threshold, for the deletes that would shrink one side:
// it trips when at least ten files would be deleted and they are more than a
// quarter of all files on that side. One-way plans apply it to their target
// side; the two-way differ to each side on its own.
constexpr bool deleteGuardTrips(std::int64_t deletes, std::int64_t filesOnThatSide) noexcept {
    return deletes >= 10 && 4 * deletes > filesOnThatSide;
}

// The operations of one run: every non-delete first, then every delete.
class SyncPlan {
public:
    SyncPlan() = default;
    SyncPlan(std::vector<SyncOp> ops, std::int64_t targetFileCount,
             std::optional<bool> deleteGuard = std::nullopt)
        : ops_(std::move(ops)), targetFileCount_(targetFileCount), deleteGuard_(deleteGuard) {}

    const std::vector<SyncOp>& ops() const noexcept { return ops_; }
    // Files, after filtering, on the side the deletes shrink: the target of a
    // one-way plan, the remote side of a two-way plan.
    std::int64_t targetFileCount() const noexcept { return targetFileCount_; }
    // The differ's own guard verdict: absent in one-way plans, present in two-way plans.
    std::optional<bool> deleteGuard() const noexcept { return deleteGuard_; }

    std::int64_t deleteCount() const noexcept {
        std::int64_t n = 0;
        for (const auto& op : ops_)
            n += isDelete(op.kind) ? 1 : 0;
        return n;
    }
    std::int64_t transferCount() const noexcept {
        return static_cast<std::int64_t>(ops_.size()) - deleteCount();
    }
    std::int64_t conflictCount() const noexcept {
        std::int64_t n = 0;
        for (const auto& op : ops_)
            n += op.kind == OpKind::conflict ? 1 : 0;
        return n;
    }
    std::int64_t totalBytes() const noexcept {
        std::int64_t n = 0;
        for (const auto& op : ops_)
            n += op.sizeBytes;
        return n;
    }
    // The differ's verdict, or without one deleteGuardTrips for the target side.
    bool tripsDeleteGuard() const noexcept {
        if (deleteGuard_)
            return *deleteGuard_;
        return deleteGuardTrips(deleteCount(), targetFileCount_);
    }

private:
    std::vector<SyncOp> ops_;
    std::int64_t targetFileCount_ = 0;
    std::optional<bool> deleteGuard_;
};

}  // namespace wendlemark
