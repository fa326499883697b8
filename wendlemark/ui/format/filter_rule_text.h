// The texts that show a filter rule: its target word, the row's rule line
// (head and pattern, cut to two lines) and its status line.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "filter/filter_rule.h"
#include "l10n/app_localizations.h"

namespace wendlemark {

// "files", "folders" or "files and folders" in the catalogue's language.
QString filterTargetWord(const AppLocalizations& l10n, FilterTarget target);

// "Exclude files matching " (the head; the pattern follows it directly).
QString filterRuleHeadText(const AppLocalizations& l10n, FilterAction action, FilterTarget target);

// "Active · min 500 · max 10.0 MB · modified after": the parts that apply.
QString filterRuleStatusText(const AppLocalizations& l10n, const FilterRule& rule);

// The rule line as rich text: the head in `headFont`, then the pattern in
// `patternFont`, HTML-escaped with its white space kept. Rich text ignores
// eliding and line limits, so a pattern that would need more than
// `maxLines` lines at `width` is cut here, at a grapheme boundary, and ends
// with "…". `width` <= 0: nothing is cut.
QString filterRuleLineHtml(const QString& head, const QString& pattern, const QFont& headFont,
                           const QFont& patternFont, qreal width, int maxLines = 2);

// The pattern part of filterRuleLineHtml before escaping: the whole pattern,
// or its longest prefix that fits followed by "…".
QString cutFilterRulePattern(const QString& head, const QString& pattern, const QFont& headFont,
                             const QFont& patternFont, qreal width, int maxLines);

// The form's sentence box as rich text: the head with the target word's
// first letter upper-cased ("Files matching "), the trimmed pattern (or
// "this pattern") escaped in `patternFont` and `patternColor`, and the tail
// of the action (" will not sync, in either direction.").
QString filterRuleSentenceHtml(const AppLocalizations& l10n, FilterAction action,
                               FilterTarget target, const QString& pattern,
                               const QFont& patternFont, const QColor& patternColor);

}  // namespace wendlemark
