/*
 * Chooses what a pairing row says and sums up the whole list in one sentence. pairingStatusLine
 * settles paused and conflicting pairings first, then visits the live status and hands an idle one
 * to idleLine, which goes by the last report. lastReportOf finds that report for both the row's
 * age detail and the summary's count. The status variant drives everything, so a new alternative
 * needs its own branch in the visit.
 */
#include "ui/format/pairing_status_line.h"

#include <variant>

#include "l10n/localized_sync_error.h"
#include "services/overloaded.h"
#include "ui/format/times.h"

namespace wendlemark {
namespace {

// The result points into the status passed in and is valid only as long as that object lives. It
// is null for a status that is not idle and for an idle one without a report.
const SyncReport* lastReportOf(const PairingStatus& status) {
    const auto* idle = std::get_if<StatusIdle>(&status);
    return idle != nullptr && idle->lastReport ? &*idle->lastReport : nullptr;
}

// The age counts from the start of the last run, not its end. A paused or conflicting pairing
// whose status is not idle gets no age.
std::optional<QString> lastSyncAge(const PairingStatus& status, const AppLocalizations& texts,
                                   std::int64_t nowMs) {
    if (const SyncReport* report = lastReportOf(status))
        return syncAgeText(report->startedAtMs, texts, nowMs);
    return std::nullopt;
}

PairingStatusLine idleLine(const StatusIdle& idle, const AppLocalizations& texts,
                           std::int64_t nowMs) {
    if (!idle.lastReport)
        return {"inkMuted", texts.neverSyncedStatus(), std::nullopt};
    const SyncReport& report = *idle.lastReport;
    const QString age = syncAgeText(report.startedAtMs, texts, nowMs);
    switch (report.status) {
        case SyncStatus::ok:
            return {"successTone", texts.inSyncStatus(), age};
        case SyncStatus::partial:
            return {"warning", texts.partialStatus(), age};
        case SyncStatus::attention:
            return {"warning", texts.needsAttentionStatus(), age};
        case SyncStatus::failed:
            // Only the first failure is worded; a failed run without any passes an empty text.
            // Writing the empty case as a string_view lets both branches be views, so the message
            // is not copied.
            return {"danger",
                    humanizeSyncError(report.failures.empty() ? std::string_view()
                                                              : report.failures.front().message,
                                      texts),
                    age};
    }
    // Reached only by a status outside the enumerators, since each case above returns.
    return {"danger", texts.genericError(), age};
}

}  // namespace

PairingStatusLine pairingStatusLine(const Pairing& pairing, const PairingStatus& status,
                                    std::int64_t conflicts, const AppLocalizations& texts,
                                    std::int64_t nowMs) {
    // Comes before the conflict check, so a paused pairing with 2 open conflicts still reads as
    // paused.
    if (pairing.paused)
        return {"inkSecondary", texts.pausedStatus(), lastSyncAge(status, texts, nowMs)};
    if (conflicts > 0)
        return {"warning", texts.conflictsToReview(conflicts), lastSyncAge(status, texts, nowMs)};
    // std::visit needs one return type from all the branches, hence the spelled-out
    // PairingStatusLine on those that return a braced list; the idle branch gets it from idleLine.
    return std::visit(
        Overloaded{
            [&](const StatusError& error) -> PairingStatusLine {
                return {"danger", humanizeSyncError(error.message, texts), std::nullopt};
            },
            [&](const StatusAttention&) -> PairingStatusLine {
                return {"warning", texts.needsAttentionStatus(), std::nullopt};
            },
            [&](const StatusSyncing& syncing) -> PairingStatusLine {
                // 3 done of 10 reads "3/10".
                return {"accent", texts.syncingStatus(),
                        QStringLiteral("%1/%2").arg(syncing.done).arg(syncing.total)};
            },
            [&](const StatusIdle& idle) { return idleLine(idle, texts, nowMs); },
        },
        status);
}

QString pairingSummarySentence(const std::vector<Pairing>& pairings,
                               const std::function<PairingStatus(const Pairing&)>& statusOf,
                               const AppLocalizations& texts) {
    std::int64_t paused = 0;
    std::int64_t inSync = 0;
    for (const Pairing& pairing : pairings) {
        // Skipped before statusOf is asked, so a paused pairing is not counted as in sync even
        // after an ok run.
        if (pairing.paused) {
            ++paused;
            continue;
        }
        // Held in a local because the report pointer below refers into it.
        const PairingStatus status = statusOf(pairing);
        const SyncReport* report = lastReportOf(status);
        if (report != nullptr && report->status == SyncStatus::ok)
            ++inSync;
    }
    // The first number covers all pairings, paused ones included: of 3 with 1 paused and 1 in
    // sync, the remaining one appears only in the total.
    QString sentence = texts.pairingCount(static_cast<std::int64_t>(pairings.size())) +
                       QStringLiteral(" · ") + texts.inSyncCount(inSync);
    if (paused > 0)
        sentence += QStringLiteral(" · ") + texts.pausedCount(paused);
    return sentence;
}

}  // namespace wendlemark
