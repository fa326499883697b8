#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>

#include "model/sync_op.h"
#include "model/sync_plan.h"
#include "model/sync_report.h"

namespace wendlemark {

// The events through which a run reports what it does. Plain values, so they
// can be copied from the worker that runs the engine to the main thread.
struct ScanStarted {};
struct ScanCompleted {};
struct PlanReady {
    SyncPlan plan;
};
struct NeedsAttention {
    SyncPlan plan;
};
struct OpStarted {
    SyncOp op;
};
struct OpProgress {
    SyncOp op;
    std::int64_t bytesDone = 0;  // bytes moved so far in the current attempt
};
struct OpCompleted {
    SyncOp op;
};
struct OpFailed {
    SyncOp op;
};
struct CycleCompleted {
    SyncReport report;
};

// In declaration order; index() of the variant is the kind.
using SyncEvent = std::variant<ScanStarted, ScanCompleted, PlanReady, NeedsAttention, OpStarted,
                               OpProgress, OpCompleted, OpFailed, CycleCompleted>;

enum class SyncEventKind {
    ScanStarted,
    ScanCompleted,
    PlanReady,
    NeedsAttention,
    OpStarted,
    OpProgress,
    OpCompleted,
    OpFailed,
    CycleCompleted
};

inline constexpr std::array<std::string_view, 9> kSyncEventKindNames = {
    "ScanStarted", "ScanCompleted", "PlanReady", "NeedsAttention", "OpStarted",
    "OpProgress",  "OpCompleted",   "OpFailed",  "CycleCompleted"};

// Receives a run's events one at a time, on the thread that runs it.
using SyncEventConsumer = std::function<void(const SyncEvent&)>;

inline SyncEventKind kindOf(const SyncEvent& event) {
    return static_cast<SyncEventKind>(event.index());
}
constexpr std::string_view toName(SyncEventKind v) {
    return enumName(kSyncEventKindNames, v);
}

}  // namespace wendlemark
