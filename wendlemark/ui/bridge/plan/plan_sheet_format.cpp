/*
 * Turns a sync plan into maps of texts and rows that QML can show. Each call takes the catalogue
 * from the engine, so the texts follow the language of that moment. preview counts over the whole
 * plan but lists only its first operations, while attention repacks texts made elsewhere.
 */
#include "ui/bridge/plan/plan_sheet_format.h"

#include <QtQml/qqml.h>

#include <QVariantList>
#include <algorithm>
#include <string_view>

#include "ui/bridge/shared/engine_catalogue.h"
#include "ui/format/plan_sheet_texts.h"
#include "ui/format/sizes.h"

namespace wendlemark {

PlanSheetFormat::PlanSheetFormat(QQmlEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine) {}

PlanSheetFormat* PlanSheetFormat::create(QQmlEngine* engine, QJSEngine*) {
    // Has no parent and no ownership set, so the engine that asked for the singleton owns it.
    return new PlanSheetFormat(engine);
}

QVariantMap PlanSheetFormat::preview(const SyncPlanValue& value) const {
    const AppLocalizations catalogue = engineCatalogue(engine_);
    const SyncPlan& plan = value.plan();
    const PlanCounts counts = PlanCounts::of(plan);
    // The smaller of plan size and limit bounds the work for huge plans and keeps the index below
    // in range.
    const qsizetype listed =
        std::min<qsizetype>(static_cast<qsizetype>(plan.ops().size()), kPreviewListedOps);
    QVariantList rows;
    rows.reserve(listed);
    for (qsizetype i = 0; i < listed; ++i) {
        const SyncOp& op = plan.ops()[static_cast<std::size_t>(i)];
        const LedgerLook look = ledgerLook(op.kind);
        const std::string_view kind = toName(op.kind);
        rows.append(QVariantMap{
            {QStringLiteral("kind"),
             QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size()))},
            {QStringLiteral("relPath"), QString::fromStdString(op.relPath)},
            {QStringLiteral("size"), look.showsSize ? roundedByteSize(op.sizeBytes) : QString()},
            {QStringLiteral("mark"), look.mark},
            {QStringLiteral("markRole"), look.markRole},
            {QStringLiteral("pathRole"), look.pathRole},
            {QStringLiteral("showsSize"), look.showsSize},
        });
    }
    // If 8 of 20 operations are listed, the line speaks of 12 more; when all fit, it is empty.
    const QString more =
        counts.opCount > listed ? catalogue.andMore(counts.opCount - listed) : QString();
    // An empty plan still gets a summary, but cannot be run.
    return {{QStringLiteral("summary"), previewSummary(catalogue, counts)},
            {QStringLiteral("canRun"), counts.opCount > 0},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("more"), more}};
}

QVariantMap PlanSheetFormat::attention(const SyncPlanValue& plan,
                                       const QString& pairingName) const {
    const AttentionTexts texts = attentionTexts(engineCatalogue(engine_), plan.plan(), pairingName);
    return {{QStringLiteral("headline"), texts.headline},
            {QStringLiteral("body"), texts.body},
            {QStringLiteral("keepLabel"), texts.keepLabel},
            {QStringLiteral("deleteLabel"), texts.deleteLabel},
            {QStringLiteral("lines"), texts.lines}};
}

}  // namespace wendlemark
