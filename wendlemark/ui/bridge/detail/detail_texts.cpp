/*
 * Unpacks the values QML hands over and passes their records to the text functions of the format
 * layer. The catalogue is a function called anew for each text that needs it, so no language is
 * stored here. Status is a variant; statusFacts flattens it into plain fields, while controls asks
 * it only whether a sync is running.
 */
#include "ui/bridge/detail/detail_texts.h"

#include <QQmlEngine>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "state/l10n_cell.h"
#include "ui/bridge/filters/filter_rule_edits.h"
#include "ui/bridge/shared/account_value.h"
#include "ui/bridge/shared/engine_catalogue.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/format/filter_rule_text.h"
#include "ui/format/schedule_texts.h"

namespace wendlemark {

DetailTexts::DetailTexts(Catalogue catalogue, QObject* parent)
    : QObject(parent), catalogue_(std::move(catalogue)) {}

// The lambda keeps the bare engine pointer, so the engine must outlive the object's use.
DetailTexts* DetailTexts::create(QQmlEngine* engine, QJSEngine*) {
    return new DetailTexts([engine] { return engineCatalogue(engine); });
}

// Fields that don't fit the status keep their defaults: syncing at 3 of 10 sets done and total but
// no lastReport, and an idle pairing that has no report sets none of the three.
DetailStatusFacts DetailTexts::statusFacts(bool paused, std::int64_t openConflicts,
                                           const PairingStatus& status) {
    DetailStatusFacts facts;
    facts.paused = paused;
    facts.openConflicts = openConflicts;
    facts.kind = kindOf(status);
    if (const auto* syncing = std::get_if<StatusSyncing>(&status)) {
        facts.done = syncing->done;
        facts.total = syncing->total;
    }
    if (const auto* idle = std::get_if<StatusIdle>(&status); idle != nullptr && idle->lastReport)
        facts.lastReport = idle->lastReport->status;
    return facts;
}

QString DetailTexts::statusText(bool paused, int openConflicts,
                                const PairingStatusValue& status) const {
    return detailStatusText(statusFacts(paused, openConflicts, status.status()), catalogue_());
}

QString DetailTexts::remoteText(const QVariant& account, const QString& remotePrefix) const {
    std::optional<QString> label;
    // The type is checked first because value() on another type would give a default account,
    // whose label would then pass for a real one. Undefined therefore leaves the label empty.
    if (account.metaType() == QMetaType::fromType<AccountValue>())
        label = account.value<AccountValue>().label();
    return detailRemoteText(label, remotePrefix, catalogue_());
}

QString DetailTexts::directionLabel(const QString& direction) const {
    return detailDirectionLabel(direction.toStdString(), catalogue_());
}

// QML passes the time as a double; the cast drops any fraction of a millisecond.
QString DetailTexts::scheduleText(const PairingValue& pairing, const ScheduleRuntimeValue& runtime,
                                  double nowMs) const {
    return desktopScheduleText(pairing.pairing(), runtime.runtime(), catalogue_(),
                               static_cast<std::int64_t>(nowMs));
}

QString DetailTexts::directionArrow(const QString& direction) const {
    return detailDirectionArrow(direction.toStdString());
}

QString DetailTexts::describeLine(const QString& localRoot, const QString& relPath) const {
    // The review table asks this twice per row it builds: the catalogue is
    // fetched only for a file that is not there.
    const auto facts = describeLocalFile(localRoot.toStdString(), relPath.toStdString());
    return facts ? factsLine(*facts) : catalogue_().missingValue();
}

DetailControls DetailTexts::controls(bool paused, const PairingStatusValue& status,
                                     int openConflicts, bool compact, bool exists) const {
    const bool syncing = std::holds_alternative<StatusSyncing>(status.status());
    return detailControls(paused, syncing, openConflicts, compact, exists);
}

}  // namespace wendlemark
