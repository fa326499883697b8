/*
 * Gives QML the format functions' texts by unpacking bridge values, variants and names into the
 * types those functions take. DetailTexts calls its stored Catalogue function whenever a text
 * needs one, while FilterRuleText holds no catalogue and is handed the L10n object in each call
 * that needs words. In FilterRuleText an unknown name, an empty rule value or a wrong L10n object
 * gives an empty text rather than an error.
 */
#include "ui/bridge/text_singletons.h"

#include <QQmlEngine>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "state/l10n_cell.h"
#include "ui/bridge/account_value.h"
#include "ui/bridge/filter_rule_edits.h"
#include "ui/bridge/state_maps.h"
#include "ui/format/filter_rule_text.h"
#include "ui/format/run_history_format.h"
#include "ui/format/schedule_texts.h"

namespace wendlemark {

namespace {

// The catalogue of the QML singleton L10n; null for anything else.
const AppLocalizations* catalogueOf(QObject* l10n) {
    // qobject_cast gives null for a null or foreign object, so callers test one pointer. The
    // result points into the cell, so use it only within the call.
    const auto* cell = qobject_cast<L10nCell*>(l10n);
    return cell == nullptr ? nullptr : &cell->catalogue();
}

}  // namespace

DetailTexts::DetailTexts(Catalogue catalogue, QObject* parent)
    : QObject(parent), catalogue_(std::move(catalogue)) {}

// The lambda looks the catalogue up at each use instead of keeping one, so later texts follow a
// change of language. It holds the raw engine pointer, so the object must not be used once the
// engine is gone.
DetailTexts* DetailTexts::create(QQmlEngine* engine, QJSEngine*) {
    return new DetailTexts([engine] { return engineCatalogue(engine); });
}

DetailStatusFacts DetailTexts::statusFacts(bool paused, std::int64_t openConflicts,
                                           const PairingStatus& status) {
    DetailStatusFacts facts;
    facts.paused = paused;
    facts.openConflicts = openConflicts;
    facts.kind = kindOf(status);
    // Progress is filled in only while syncing, and lastReport only when idle with a report. A
    // StatusSyncing with done 3 and total 10 yields those two figures and leaves lastReport at its
    // default.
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
    // Only an exact AccountValue yields a label. Undefined, null or a value of another type leaves
    // it empty, and detailRemoteText then gets no account.
    if (account.metaType() == QMetaType::fromType<AccountValue>())
        label = account.value<AccountValue>().label();
    return detailRemoteText(label, remotePrefix, catalogue_());
}

QString DetailTexts::directionLabel(const QString& direction) const {
    return detailDirectionLabel(direction.toStdString(), catalogue_());
}

QString DetailTexts::scheduleText(const PairingValue& pairing, const ScheduleRuntimeValue& runtime,
                                  double nowMs) const {
    // QML numbers are doubles; the cast drops any fraction, so 1500.9 becomes 1500.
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
    // Of the status only syncing or not counts here; with the other arguments equal, all other
    // kinds give the same controls.
    const bool syncing = std::holds_alternative<StatusSyncing>(status.status());
    return detailControls(paused, syncing, openConflicts, compact, exists);
}

QString FilterRuleText::target(QObject* l10n, const QString& target) const {
    const AppLocalizations* catalogue = catalogueOf(l10n);
    const std::optional<FilterTarget> value = filterTargetFromName(target.toStdString());
    return catalogue && value ? filterTargetWord(*catalogue, *value) : QString();
}

QString FilterRuleText::head(QObject* l10n, const FilterRuleValue& rule) const {
    const AppLocalizations* catalogue = catalogueOf(l10n);
    // rule() is a pointer that can be null, so it is tested before it is dereferenced.
    if (!catalogue || rule.rule() == nullptr)
        return {};
    return filterRuleHeadText(*catalogue, rule.rule()->action(), rule.rule()->target());
}

QString FilterRuleText::status(QObject* l10n, const FilterRuleValue& rule) const {
    const AppLocalizations* catalogue = catalogueOf(l10n);
    if (!catalogue || rule.rule() == nullptr)
        return {};
    return filterRuleStatusText(*catalogue, *rule.rule());
}

QString FilterRuleText::sentence(QObject* l10n, const QString& action, const QString& target,
                                 const QString& pattern, const QFont& patternFont,
                                 const QColor& patternColor) const {
    const AppLocalizations* catalogue = catalogueOf(l10n);
    const auto a = filterActionFromName(action.toStdString());
    const auto t = filterTargetFromName(target.toStdString());
    // All three are needed: with one unresolved there is no sentence at all, not a partial one.
    // The pattern is passed on unchecked.
    if (!catalogue || !a || !t)
        return {};
    return filterRuleSentenceHtml(*catalogue, *a, *t, pattern, patternFont, patternColor);
}

// Takes the head already worded, as head() returns it, so no catalogue is needed.
QString FilterRuleText::line(const QString& head, const QString& pattern, const QFont& headFont,
                             const QFont& patternFont, qreal width) const {
    return filterRuleLineHtml(head, pattern, headFont, patternFont, width);
}

}  // namespace wendlemark
