/*
 * Maps a run's status to a catalogue text or to the name of a palette role. Labels for stored
 * names are resolved by syncStatusFromName and then share statusLabel with the typed form, so a
 * known status reads the same either way.
 */
#include "ui/format/status_labels.h"

namespace wendlemark {

QString statusLabel(const AppLocalizations& catalogue, SyncStatus status) {
    switch (status) {
        case SyncStatus::ok:
            return catalogue.completedStatus();
        case SyncStatus::partial:
            return catalogue.partialStatus();
        case SyncStatus::attention:
            return catalogue.needsAttentionStatus();
        case SyncStatus::failed:
            return catalogue.failedStatus();
    }
    // Reached just by a value outside the cases above. With no default case, compilers can warn
    // when a new enumerator lacks a label.
    return catalogue.completedStatus();
}

QString activityStatusLabel(std::string_view status, const AppLocalizations& catalogue) {
    const std::optional<SyncStatus> known = syncStatusFromName(status);
    return known ? statusLabel(catalogue, *known) : catalogue.unknownStatus();
}

QString runStatusRole(SyncStatus status) {
    switch (status) {
        case SyncStatus::ok:
            return QStringLiteral("ink");
        case SyncStatus::failed:
            return QStringLiteral("danger");
        case SyncStatus::partial:
        case SyncStatus::attention:
            return QStringLiteral("warning");
    }
    return QStringLiteral("ink");
}

// Matches the stored name exactly, so "OK" in capitals gets inkMuted.
QString activityStatusRole(std::string_view status) {
    if (status == "ok")
        return QStringLiteral("successTone");
    if (status == "partial" || status == "attention")
        return QStringLiteral("warning");
    if (status == "failed")
        return QStringLiteral("danger");
    return QStringLiteral("inkMuted");
}

}  // namespace wendlemark
