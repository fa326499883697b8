/*
 * Gives QML the display texts of filter rules by passing its arguments on to the formatting
 * functions. The methods that need a language take the L10n object, get its catalogue through
 * catalogueOf, and turn names into enum values where they are given names. When the object, a name
 * or the rule is unusable, they return an empty string instead of failing, so a binding evaluated
 * too early shows nothing. No text is cached here.
 */
#include "ui/bridge/filters/filter_rule_text.h"

#include <QQmlEngine>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "state/l10n_cell.h"
#include "ui/bridge/filters/filter_rule_edits.h"
#include "ui/bridge/shared/account_value.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/format/filter_rule_text.h"
#include "ui/format/run_history_texts.h"
#include "ui/format/schedule_texts.h"

namespace wendlemark {

namespace {

// The catalogue of the QML singleton L10n; null for anything else.
const AppLocalizations* catalogueOf(QObject* l10n) {
    // qobject_cast also gives null for a null pointer. The result points at the cell's own
    // catalogue, so callers use it within the call and do not keep it.
    const auto* cell = qobject_cast<L10nCell*>(l10n);
    return cell == nullptr ? nullptr : &cell->catalogue();
}

}  // namespace

QString FilterRuleText::target(QObject* l10n, const QString& target) const {
    const AppLocalizations* catalogue = catalogueOf(l10n);
    const std::optional<FilterTarget> value = filterTargetFromName(target.toStdString());
    return catalogue && value ? filterTargetWord(*catalogue, *value) : QString();
}

QString FilterRuleText::head(QObject* l10n, const FilterRuleValue& rule) const {
    const AppLocalizations* catalogue = catalogueOf(l10n);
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

// Takes names and a pattern instead of a rule value, so a sentence can be formed from fields that
// have not passed the rule's validation.
QString FilterRuleText::sentence(QObject* l10n, const QString& action, const QString& target,
                                 const QString& pattern, const QFont& patternFont,
                                 const QColor& patternColor) const {
    const AppLocalizations* catalogue = catalogueOf(l10n);
    const auto a = filterActionFromName(action.toStdString());
    const auto t = filterTargetFromName(target.toStdString());
    if (!catalogue || !a || !t)
        return {};
    return filterRuleSentenceHtml(*catalogue, *a, *t, pattern, patternFont, patternColor);
}

// Needs no catalogue, since `head` arrives as finished text.
QString FilterRuleText::line(const QString& head, const QString& pattern, const QFont& headFont,
                             const QFont& patternFont, qreal width) const {
    return filterRuleLineHtml(head, pattern, headFont, patternFont, width);
}

}  // namespace wendlemark
