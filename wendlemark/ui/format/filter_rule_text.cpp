/*
 * Builds the plain and rich texts that present a filter rule, and shortens a pattern that would
 * take too many lines. The cut is found by measuring: candidate prefixes are laid out together
 * with the head, in the same two fonts the markup names, until the longest fitting one is known.
 * Cutting works on the raw pattern and escaping comes last, so an entity such as &amp; is never
 * split or measured as several characters.
 */
#include "ui/format/filter_rule_text.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <vector>

#include "ui/format/sizes.h"
#include "util/errors.h"

namespace wendlemark {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Head and pattern are wrapped as one paragraph, because the pattern begins on the line where the
// head ends; counting them apart would give a different number of lines.
int lineCount(const QString& head, const QString& pattern, const QFont& headFont,
              const QFont& patternFont, qreal width) {
    const QString text = head + pattern;
    QTextLayout layout(text, headFont);
    QTextOption option;
    // Lets a long pattern without spaces break inside a word. With wrapping at words only, it
    // would stay on one overlong line and count as fitting.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QTextCharFormat mono;
    mono.setFont(patternFont);
    // The range starts where the head ends, so the head keeps the layout's own font and only the
    // pattern is measured in the other one.
    layout.setFormats({QTextLayout::FormatRange{static_cast<int>(head.size()),
                                                static_cast<int>(pattern.size()), mono}});
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next createLine, which continues from where this line
        // ended.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString fontStyle(const QFont& font) {
    // pixelSize() is -1 for a font whose size was set in points; the point size is written then.
    const QString size = font.pixelSize() > 0
                             ? QString::number(font.pixelSize()) + QStringLiteral("px")
                             : QString::number(font.pointSizeF()) + QStringLiteral("pt");
    return QStringLiteral("font-family:'%1';font-size:%2;font-weight:%3;")
        .arg(font.family().toHtmlEscaped(), size)
        .arg(static_cast<int>(font.weight()));
}

}  // namespace

QString filterTargetWord(const AppLocalizations& l10n, FilterTarget target) {
    switch (target) {
        case FilterTarget::files:
            return l10n.filesTarget();
        case FilterTarget::folders:
            return l10n.foldersTarget();
        case FilterTarget::both:
            return l10n.bothTarget();
    }
    return {};
}

QString filterRuleHeadText(const AppLocalizations& l10n, FilterAction action, FilterTarget target) {
    const QString verb =
        action == FilterAction::exclude ? l10n.excludeAction() : l10n.includeAction();
    return verb + QLatin1Char(' ') + l10n.filterRuleHead(filterTargetWord(l10n, target));
}

QString filterRuleStatusText(const AppLocalizations& l10n, const FilterRule& rule) {
    QStringList parts;
    parts << (rule.enabled() ? l10n.activeStatus() : l10n.disabledStatus());
    if (rule.minSizeBytes())
        parts << l10n.minimumShort(formatByteSize(rule.minSizeBytes()));
    if (rule.maxSizeBytes())
        parts << l10n.maximumShort(formatByteSize(rule.maxSizeBytes()));
    if (rule.modifiedAfterMs())
        parts << l10n.modifiedAfterShort();
    if (rule.modifiedBeforeMs())
        parts << l10n.modifiedBeforeShort();
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString filterRuleSentenceHtml(const AppLocalizations& l10n, FilterAction action,
                               FilterTarget target, const QString& pattern,
                               const QFont& patternFont, const QColor& patternColor) {
    QString word = filterTargetWord(l10n, target);
    if (!word.isEmpty())
        word = word.left(1).toUpper() + word.mid(1);
    const QString trimmed = pattern.trimmed();
    const QString shown = trimmed.isEmpty() ? l10n.thisPattern() : trimmed;
    const QString tail =
        action == FilterAction::exclude ? l10n.filterExcludeTail() : l10n.filterIncludeTail();
    // All values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a pattern containing "%5" would itself be taken for a marker.
    return QStringLiteral("%1<span style=\"%2color:%3;white-space:pre-wrap;\">%4</span>%5")
        .arg(escaped(l10n.filterRuleHead(word)), fontStyle(patternFont),
             patternColor.name(QColor::HexRgb), escaped(shown), escaped(tail));
}

QString cutFilterRulePattern(const QString& head, const QString& pattern, const QFont& headFont,
                             const QFont& patternFont, qreal width, int maxLines) {
    if (width <= 0 || lineCount(head, pattern, headFont, patternFont, width) <= maxLines)
        return pattern;
    // The grapheme boundaries of the pattern: a cut never splits a
    // surrogate pair or a combining sequence.
    std::vector<int> ends;
    // The finder starts at 0, so the first boundary recorded is the end of the first grapheme and
    // the last is the pattern's length. After that it returns -1, which ends the loop.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, pattern);
    for (int at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(at);
    // The longest prefix that still fits with the ellipsis.
    std::size_t low = 0;
    // Binary search over the number of graphemes kept, from 0 to all of them. It relies on a
    // longer prefix never needing fewer lines than a shorter one.
    std::size_t high = ends.size();
    while (low < high) {
        // Rounded up so that low = mid always advances: with low 3 and high 4, rounding down would
        // give 3 again and never end. It also keeps mid at 1 or more, so ends[mid - 1] is valid.
        const std::size_t mid = (low + high + 1) / 2;
        const QString candidate = pattern.left(ends[mid - 1]) + kEllipsis;
        if (lineCount(head, candidate, headFont, patternFont, width) <= maxLines)
            low = mid;
        else
            high = mid - 1;
    }
    // With low 0 not even one grapheme fits, or the pattern is empty, and the ellipsis stands
    // alone without having been measured itself.
    return (low == 0 ? QString() : pattern.left(ends[low - 1])) + kEllipsis;
}

QString filterRuleLineHtml(const QString& head, const QString& pattern, const QFont& headFont,
                           const QFont& patternFont, qreal width, int maxLines) {
    const QString shown =
        cutFilterRulePattern(head, pattern, headFont, patternFont, width, maxLines);
    return QStringLiteral(
               "<span style=\"%1\">%2</span><span style=\"%3white-space:pre-wrap;\">%4</span>")
        .arg(fontStyle(headFont), escaped(head), fontStyle(patternFont), escaped(shown));
}

}  // namespace wendlemark
