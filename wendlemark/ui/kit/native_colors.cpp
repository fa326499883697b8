/*
 * Holds the light and dark palettes as children of one object and moves a pointer between them, so
 * a theme switch reaches QML as a single currentChanged.
 */
#include "ui/kit/native_colors.h"

#include <cmath>

namespace wendlemark {

const Palette* lerpPalette(const Palette* from, const Palette* to, double t) noexcept {
    if (to == nullptr)
        return from;
    if (std::isnan(t) || t >= 0.5)
        return to;
    return from;
}

NativeColors::NativeColors(QObject* parent)
    : QObject(parent),
      light_(new Palette(kLightPalette, false, this)),
      dark_(new Palette(kDarkPalette, true, this)),
      current_(light_) {}

void NativeColors::setCurrent(const Palette* palette) {
    // Any pointer other than dark_, null included, selects the light palette.
    Palette* next = palette == dark_ ? dark_ : light_;
    if (next == current_)
        return;
    current_ = next;
    emit currentChanged();
}

}  // namespace wendlemark
