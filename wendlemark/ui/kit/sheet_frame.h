// The geometry of a native sheet and of the band above a compact page's
// header, free of Qt Quick. The QML faces are KitLayout.sheetFrame and the
// attached Metrics.compactTopInset.
#pragma once

namespace wendlemark {

// Where a sheet stands in its window.
//
// Compact: a bottom sheet across the whole width, `height` fixed, standing
// on the keyboard (`lift` = its height). Desktop: a panel 470 wide,
// centred, hanging from `y`; as tall as its content needs, at most
// `maxHeight`. In the compact layout `maxHeight` equals `height`.
struct SheetFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double maxHeight = 0;
    double lift = 0;
};

inline constexpr double kSheetPanelWidth = 470;
inline constexpr double kSheetMinCompactHeight = 240;

// `width`, `height`: the window's; `scrimHeight`: the strip of scrim left
// above a compact sheet; `keyboard`: the height an on-screen keyboard
// covers at the bottom (0 when none; the desktop panel ignores it). For
// the desktop panel `height` is 0: the content decides within maxHeight.
SheetFrame sheetFrame(bool compact, double width, double height, double scrimHeight,
                      double keyboard) noexcept;

// The empty band above a compact page's header: the top safe-area inset
// plus `design` − 59, kept within 8 and `design`. A `design` under 8 has no
// such range; it counts as 8 (and `designWasTooSmall` is set for the
// caller to warn).
double compactTopInset(double safeTop, double design, bool* designWasTooSmall = nullptr) noexcept;

}  // namespace wendlemark
