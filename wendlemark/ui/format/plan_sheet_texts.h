// The texts of the two plan sheets (the preview of a run and the delete
// confirmation of a run the delete guard stopped), fixed when a sheet opens:
// pure functions over the plan. The screens reach them through the
// singleton PlanSheetFormat (ui/bridge/plan/plan_sheet_format.h).
#pragma once

#include <QString>
#include <cstdint>

#include "l10n/app_localizations.h"
#include "model/sync_plan.h"
#include "services/sync/attention_note.h"

namespace wendlemark {

// The preview lists this many operations, then says how many more there are.
inline constexpr int kPreviewListedOps = 200;
// The delete confirmation lists this many deletes.
inline constexpr int kAttentionListedDeletes = 6;

// What the preview's summary reads of a plan.
struct PlanCounts {
    std::int64_t opCount = 0;
    std::int64_t transferCount = 0;
    std::int64_t deleteCount = 0;
    std::int64_t conflictCount = 0;
    // Over every operation, also those the preview does not list.
    std::int64_t totalBytes = 0;

    static PlanCounts of(const SyncPlan& plan);
};

// "Nothing to do. Already in sync." for an empty plan, else the transfers,
// the byte total, the deletes and the conflicts.
QString previewSummary(const AppLocalizations& catalogue, const PlanCounts& counts);

// The delete confirmation's texts, chosen by which sides lose files.
struct AttentionTexts {
    QString headline;
    QString body;
    QString keepLabel;
    QString deleteLabel;
    // The first deletes, each after "− ", then how many more; one a line.
    QString lines;
};
AttentionTexts attentionTexts(const AppLocalizations& catalogue, const SyncPlan& plan,
                              const QString& pairingName);
// The delete confirmation's headline for these deletes: both sides ("n files
// here and m in the bucket"), the remote side only ("n of m files on the
// destination"), or the local side only.
QString deleteHeadline(const AppLocalizations& catalogue, const GuardedDeletes& deletes);

// How a ledger row shows an operation: its mark (empty: the warning
// triangle), the palette roles of mark and path, and whether the size shows.
struct LedgerLook {
    QString mark;
    QString markRole;
    QString pathRole;
    bool showsSize = true;
};
LedgerLook ledgerLook(OpKind kind);

}  // namespace wendlemark
