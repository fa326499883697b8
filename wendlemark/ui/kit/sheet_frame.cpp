#include "ui/kit/sheet_frame.h"

#include <algorithm>

namespace wendlemark {

namespace {

// A desktop panel hangs this far below the top edge of a window taller
// than kTallWindow, and kShortMargin below it otherwise; it keeps
// kBottomGap free under it and never grows past kPanelMaxHeight.
constexpr double kTallWindow = 600;
constexpr double kTallMargin = 54;
constexpr double kShortMargin = 12;
constexpr double kBottomGap = 12;
constexpr double kPanelMaxHeight = 690;

constexpr double kTopInsetMinimum = 8;
constexpr double kTopInsetBase = 59;

}  // namespace

SheetFrame sheetFrame(bool compact, double width, double height, double scrimHeight,
                      double keyboard) noexcept {
    SheetFrame frame;
    if (compact) {
        const double lift = std::max(0.0, keyboard);
        frame.width = width;
        frame.height = std::max(kSheetMinCompactHeight, height - scrimHeight - lift);
        frame.maxHeight = frame.height;
        frame.lift = lift;
        frame.y = height - lift - frame.height;
        return frame;
    }
    const double margin = height > kTallWindow ? kTallMargin : kShortMargin;
    frame.width = kSheetPanelWidth;
    frame.x = (width - kSheetPanelWidth) / 2;
    frame.y = margin;
    frame.maxHeight = std::max(0.0, std::min(kPanelMaxHeight, height - margin - kBottomGap));
    return frame;
}

double compactTopInset(double safeTop, double design, bool* designWasTooSmall) noexcept {
    const bool tooSmall = !(design >= kTopInsetMinimum);
    if (designWasTooSmall != nullptr)
        *designWasTooSmall = tooSmall;
    const double upper = tooSmall ? kTopInsetMinimum : design;
    return safeTop + std::clamp(upper - kTopInsetBase, kTopInsetMinimum, upper);
}

}  // namespace wendlemark
