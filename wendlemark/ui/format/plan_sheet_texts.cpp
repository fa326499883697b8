/*
 * Words a sync plan for the two sheets that show it. The preview goes from PlanCounts::of to
 * previewSummary, while the delete confirmation is filled in one pass by attentionTexts, which
 * takes its headline from deleteHeadline. Both of those choose their wording by the same split of
 * guarded deletes into local and remote, and must keep doing so alike. ledgerLook is independent
 * and maps one operation kind to its appearance.
 */
#include "ui/format/plan_sheet_texts.h"

#include <QStringList>
#include <algorithm>

#include "ui/format/run_history_texts.h"
#include "ui/format/sizes.h"

namespace wendlemark {

namespace {

// U+2212 MINUS SIGN, then a space.
const QString kDeleteLinePrefix = QStringLiteral("\u2212 ");

}  // namespace

// The values are matched to the fields by position and share one type, so reordering either side
// would still compile and mix up the numbers.
PlanCounts PlanCounts::of(const SyncPlan& plan) {
    return {static_cast<std::int64_t>(plan.ops().size()), plan.transferCount(), plan.deleteCount(),
            plan.conflictCount(), plan.totalBytes()};
}

QString previewSummary(const AppLocalizations& catalogue, const PlanCounts& counts) {
    // Tests the number of operations, not the transfers, so a plan made only of conflicts still
    // gets a summary.
    if (counts.opCount == 0)
        return catalogue.nothingToDo();
    // The ending closes the sentence: a plain full stop, or the conflict text in its place.
    const QString ending = counts.conflictCount == 0
                               ? QStringLiteral(".")
                               : catalogue.previewConflicts(counts.conflictCount);
    return catalogue.previewSummary(counts.transferCount, roundedByteSize(counts.totalBytes),
                                    counts.deleteCount, ending);
}

QString deleteHeadline(const AppLocalizations& catalogue, const GuardedDeletes& deletes) {
    // The mixed case must come first, as the last return assumes that only local files go. Local 2
    // and remote 3 read as mixed, 0 and 3 as remote, 2 and 0 as local.
    if (deletes.local >= 1 && deletes.remote >= 1)
        return catalogue.deleteMixedHeadline(deletes.local, deletes.remote);
    if (deletes.local == 0)
        return catalogue.deleteRemoteHeadline(deletes.total(), deletes.targetFileCount);
    return catalogue.deleteLocalHeadline(deletes.local);
}

AttentionTexts attentionTexts(const AppLocalizations& catalogue, const SyncPlan& plan,
                              const QString& pairingName) {
    const GuardedDeletes guarded = guardedDeletesOf(plan);
    // The same test as in deleteHeadline; if the two drifted apart, the headline and the body
    // would speak of different sides.
    const bool mixed = guarded.local >= 1 && guarded.remote >= 1;

    AttentionTexts texts;
    texts.headline = deleteHeadline(catalogue, guarded);
    if (mixed) {
        texts.body = catalogue.deleteMixedBody(pairingName);
        texts.keepLabel = catalogue.keepEverythingAction();
    } else if (guarded.local == 0) {
        texts.body = catalogue.deleteRemoteBody(pairingName);
        texts.keepLabel = catalogue.keepRemoteFilesAction();
    } else {
        texts.body = catalogue.deleteLocalBody(pairingName);
        texts.keepLabel = catalogue.keepLocalFilesAction();
    }
    texts.deleteLabel = catalogue.deleteFilesAction(plan.deleteCount());

    QStringList lines;
    std::int64_t deletes = 0;
    for (const SyncOp& op : plan.ops()) {
        if (!isDelete(op.kind))
            continue;
        // Counts on past the limit so that the total is known after the loop: with 9 deletes, 6
        // are listed and the last line speaks of 3 more.
        if (++deletes > kAttentionListedDeletes)
            continue;
        QString line = QString::fromStdString(op.relPath);
        // The side is named only when both lose files; otherwise the headline and body already
        // tell which one it is.
        if (mixed) {
            const QString side =
                op.kind == OpKind::deleteLocal ? catalogue.localSide() : catalogue.remoteSide();
            line = side + QStringLiteral(": ") + line;
        }
        lines << kDeleteLinePrefix + line;
    }
    if (deletes > kAttentionListedDeletes)
        lines << catalogue.andMore(deletes - kAttentionListedDeletes);
    texts.lines = lines.join(u'\n');
    return texts;
}

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// new kind. A value outside them gets empty marks and roles, with the size shown.
LedgerLook ledgerLook(OpKind kind) {
    switch (kind) {
        case OpKind::upload:
            return {QStringLiteral("\u2191"), QStringLiteral("accent"), QStringLiteral("ink"),
                    true};
        case OpKind::download:
            return {QStringLiteral("\u2193"), QStringLiteral("accent"), QStringLiteral("ink"),
                    true};
        case OpKind::conflict:
            return {QString(), QStringLiteral("warning"), QStringLiteral("ink"), true};
        case OpKind::deleteRemote:
        case OpKind::deleteLocal:
            return {QStringLiteral("\u2715"), QStringLiteral("danger"), QStringLiteral("inkMuted"),
                    false};
    }
    return {};
}

}  // namespace wendlemark
