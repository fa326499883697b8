#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_names.h"
#include "util/errors.h"

namespace wendlemark {

enum class SyncStatus { ok, partial, attention, failed };

inline constexpr std::array<std::string_view, 4> kSyncStatusNames = {"ok", "partial", "attention",
                                                                     "failed"};

constexpr std::string_view toName(SyncStatus v) {
    return enumName(kSyncStatusNames, v);
}
inline std::optional<SyncStatus> syncStatusFromName(std::string_view name) {
    return enumFromName<SyncStatus>(kSyncStatusNames, name);
}

// One failed operation; an empty relPath stands for the run as a whole.
struct FileFailure {
    std::string relPath;
    std::string message;  // the full text of the error
    // The kind of the error, set where it was caught, for code that must tell
    // kinds apart without searching the message. Not part of the stored JSON:
    // absent in a failure read back from it.
    std::optional<FailureCategory> category = std::nullopt;
};

// One conflict copy a run made.
struct ConflictRecord {
    std::string relPath;
    std::string conflictRelPath;
    std::string device;
};

// What one applied run did and how it ended. The field names are the JSON keys.
struct SyncReport {
    std::string pairingId;
    std::int64_t startedAtMs = 0;
    std::int64_t durationMs = 0;
    std::int64_t filesTransferred = 0;
    // The bytes the transfers that succeeded actually moved (not their
    // planned sizes).
    std::int64_t bytesTransferred = 0;
    std::int64_t filesDeleted = 0;
    SyncStatus status = SyncStatus::ok;
    std::vector<FileFailure> failures;
    std::vector<ConflictRecord> conflicts;
    std::vector<std::string> notes;

    // Compact JSON text, as stored in the activity table. Never throws: file
    // names that are not valid UTF-8 have their invalid bytes replaced.
    // The JSON object itself is in model/sync_report_json.h.
    std::string toJsonText() const;

    // Strict reader; throws FormatError on anything that breaks the format.
    static SyncReport fromJsonText(std::string_view text);
};

}  // namespace wendlemark
