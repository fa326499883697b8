/*
 * Computes layout as plain arithmetic on doubles, with nothing kept between calls. A table's
 * widths come in two passes, first from preferred widths and flex, then corrected by what the
 * content needs; the offsets add up those widths with the same gap. Wrapping assigns the lines
 * first and shifts the items right once the widest line is known.
 */
#include "ui/kit/kit_layout.h"

#include <algorithm>
#include <cmath>

namespace wendlemark {

namespace {

// Held back for each flexible column before the scalable ones are scaled; once the scale stops at
// its minimum, less than this may be left.
constexpr double kFlexReserve = 84;
constexpr double kMinScale = 0.45;
constexpr double kCompactSafeBottom = 34;
constexpr double kDesktopSafeBottom = 12;

}  // namespace

bool isCompactWidth(double width) noexcept {
    // NaN compares false: desktop.
    return width < kCompactBelow;
}

double bottomInset(double safeBottom, bool compact) noexcept {
    if (safeBottom > 0)
        return safeBottom;
    return compact ? kCompactSafeBottom : kDesktopSafeBottom;
}

std::vector<double> columnWidths(const std::vector<TableColumnSpec>& columns, double available) {
    const auto n = static_cast<double>(columns.size());
    double fixedSum = 0;
    double scalableSum = 0;
    double flexible = 0;
    double weights = 0;
    for (const TableColumnSpec& column : columns) {
        if (!column.width) {
            ++flexible;
            // Halves away from zero: flex 1.25 weighs 13.
            weights += std::round(column.flex * 10);
        } else if (column.fixed) {
            fixedSum += *column.width;
        } else {
            scalableSum += *column.width;
        }
    }
    // Without columns, n - 1 would make this -20.
    const double gaps = columns.empty() ? 0 : kColumnGap * (n - 1);
    double scale = 1;
    if (scalableSum > 0) {
        // With 500 available, one column fixed at 100, one scalable of 400 and one flexible: (500
        // - 40 - 100 - 84) / 400 = 0.69, so the scalable one gets 276 and the flexible one the
        // remaining 84.
        scale = (available - gaps - fixedSum - kFlexReserve * flexible) / scalableSum;
        scale = std::clamp(scale, kMinScale, 1.0);
    }
    const double remainder = std::max(0.0, available - gaps - fixedSum - scalableSum * scale);
    std::vector<double> widths;
    widths.reserve(columns.size());
    for (const TableColumnSpec& column : columns) {
        if (!column.width) {
            const double weight = std::round(column.flex * 10);
            // When all flexible weights round to 0, the widths are 0 rather than the result of a
            // division by zero.
            widths.push_back(weights > 0 ? std::max(0.0, remainder * weight / weights) : 0);
        } else if (column.fixed) {
            widths.push_back(*column.width);
        } else {
            widths.push_back(*column.width * scale);
        }
    }
    // What the content needs comes before the proportions above, which
    // know only the preferred widths.
    std::vector<double> needs;
    needs.reserve(columns.size());
    double missing = 0;
    double spare = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const TableColumnSpec& column = columns[i];
        const double need = column.fixed && column.width ? *column.width
                            : column.width               ? std::min(column.least, *column.width)
                                                         : column.least;
        needs.push_back(std::max(0.0, need));
        // A fixed column neither gives nor takes room, so it stays out of both sums.
        if (column.fixed && column.width)
            continue;
        missing += std::max(0.0, needs[i] - widths[i]);
        spare += std::max(0.0, widths[i] - needs[i]);
    }
    if (missing <= 0)
        return widths;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].fixed && columns[i].width)
            continue;
        // Widths 50, 150, 100 with needs 80, 100, 50 have 30 missing and 100 spare: the last two
        // give 15 each and the total stays 300. Otherwise, a spare 30 against lacks of 40 and 20
        // is shared out as 20 and 10. Missing is above 0 here, so neither branch divides by zero.
        if (spare >= missing)
            widths[i] = widths[i] <= needs[i]
                            ? needs[i]
                            : widths[i] - (widths[i] - needs[i]) * missing / spare;
        else
            widths[i] = widths[i] >= needs[i]
                            ? needs[i]
                            : widths[i] + (needs[i] - widths[i]) * spare / missing;
    }
    return widths;
}

std::vector<double> columnOffsets(const std::vector<double>& widths) {
    std::vector<double> offsets;
    offsets.reserve(widths.size());
    double x = 0;
    for (const double width : widths) {
        offsets.push_back(x);
        x += width + kColumnGap;
    }
    return offsets;
}

WrappedLines wrapLines(const std::vector<double>& widths, double maxWidth, double gap) {
    WrappedLines result;
    result.items.resize(widths.size());
    std::vector<double> lineWidths;
    double lineWidth = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Only a line that already has width can break, so an item wider than maxWidth leaves no
        // empty line before it. Widths 50, 60, 40 with maxWidth 120 and gap 10 give lines of 120
        // and 40; the last item then moves to x 80.
        if (lineWidth > 0 && lineWidth + gap + widths[i] > maxWidth) {
            lineWidths.push_back(lineWidth);
            lineWidth = 0;
        }
        result.items[i].line = static_cast<int>(lineWidths.size());
        result.items[i].x = lineWidth == 0 ? 0 : lineWidth + gap;
        lineWidth = result.items[i].x + widths[i];
    }
    // The loop stores a line only when the next one starts, so the last is stored here.
    if (!widths.empty())
        lineWidths.push_back(lineWidth);
    for (const double w : lineWidths)
        result.width = std::max(result.width, w);
    // Right-align each line in the box.
    for (WrappedItem& item : result.items)
        item.x += result.width - lineWidths[static_cast<std::size_t>(item.line)];
    result.lines = static_cast<int>(lineWidths.size());
    return result;
}

}  // namespace wendlemark
