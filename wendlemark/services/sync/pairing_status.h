// The live status of one pairing, as its sync controller holds it: one of
// four kinds, told apart by the variant's alternative.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/sync_plan.h"
#include "model/sync_report.h"
#include "util/enum_names.h"

namespace wendlemark {

// No run of the controller is in progress; the pairing's newest report,
// absent when it has none.
struct StatusIdle {
    std::optional<SyncReport> lastReport;
};

// A run is in progress: operations finished so far, operations in the plan
// (0 until the plan is known), and the relative path of the operation last
// started or progressing (absent when none is). Beside the counts, the
// bytes: of the plan's total (the sizes of its operations, 0 until the plan
// is known), those of the finished operations and what the transfers under
// way have moved so far, so that progress shows while a large file moves.
struct StatusSyncing {
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::optional<std::string> currentPath;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
};

// The last run stopped at the delete guard; its plan waits for approval.
struct StatusAttention {
    SyncPlan plan;
};

// The last run or preview failed, or the coordinator reported a problem.
struct StatusError {
    std::string message;
};

using PairingStatus = std::variant<StatusIdle, StatusSyncing, StatusAttention, StatusError>;

// The kinds in the variant's order, by name.
enum class PairingStatusKind { idle, syncing, attention, error };

inline constexpr std::array<std::string_view, 4> kPairingStatusKindNames = {"idle", "syncing",
                                                                            "attention", "error"};

inline PairingStatusKind kindOf(const PairingStatus& status) {
    return static_cast<PairingStatusKind>(status.index());
}
constexpr std::string_view toName(PairingStatusKind v) {
    return enumName(kPairingStatusKindNames, v);
}

}  // namespace wendlemark
