/*
 * Defines the light and dark colour tables and the arithmetic between them. blendPalette unpacks
 * both colour sets into arrays, mixes them index by index and packs the result again, so it names
 * no single field. A Palette holds one such set and signals only when a different one replaces it.
 */
#include "ui/kit/palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace wendlemark {

namespace {

// Values stand in the field order of PaletteColors and are copied by position: moving a field
// means moving its entry in both tables and in names().
constexpr std::array<QRgb, PaletteColors::kCount> kLight{
    0xFFF5F5F7, 0xFFECECEE, 0xFFDCDEE2, 0xFFFFFFFF, 0xFFE3E4E8, 0xFF1D1D1F, 0xFF6E6E73,
    0xFF6C6C72, 0xFFE7F4F6, 0xFFFFFFFF, 0xFFCFD1D6, 0xFF0C7280, 0xFFFFFFFF, 0xFF30B350,
    0xFF9A5B10, 0xFFFFFBF2, 0xFFF2DFB3, 0xFFC04540, 0xFF2B2B2E, 0xFFFFFFFF};
constexpr std::array<QRgb, PaletteColors::kCount> kDark{
    0xFF1E1E20, 0xFF252528, 0xFF39393D, 0xFF2C2C2E, 0xFF3A3A3C, 0xFFF5F5F7, 0xFF98989D,
    0xFF9A9AA0, 0xFF12383D, 0xFF1B1B1D, 0xFF48484C, 0xFF4DB6C2, 0xFF06272B, 0xFF32D158,
    0xFFE8B45A, 0xFF2E2717, 0xFF574722, 0xFFE5756F, 0xFF141415, 0xFF6A6A6E};

int blendChannel(int from, int to, double t) {
    // Halves round away from zero: 245 to 30 at 0.5 is 137.5, giving 138.
    return static_cast<int>(std::lround(from + (to - from) * t));
}

}  // namespace

const PaletteColors kLightPalette = PaletteColors::fromArray(kLight);
const PaletteColors kDarkPalette = PaletteColors::fromArray(kDark);

std::array<QRgb, PaletteColors::kCount> PaletteColors::toArray() const {
    // Adding a colour without raising kCount stops the build here instead of letting memcpy drop
    // it.
    static_assert(sizeof(PaletteColors) == sizeof(std::array<QRgb, kCount>));
    std::array<QRgb, kCount> out{};
    std::memcpy(out.data(), this, sizeof out);
    return out;
}

PaletteColors PaletteColors::fromArray(const std::array<QRgb, kCount>& values) {
    PaletteColors out;
    std::memcpy(static_cast<void*>(&out), values.data(), sizeof out);
    return out;
}

const std::array<const char*, PaletteColors::kCount>& PaletteColors::names() {
    static const std::array<const char*, kCount> kNames{
        "canvasBase",  "canvasAlt",    "canvasDeep", "sheetSurface", "hairline",
        "ink",         "inkSecondary", "inkMuted",   "accentWash",   "fieldFill",
        "inkFaint",    "accent",       "onAccent",   "successTone",  "warning",
        "warningWash", "warningEdge",  "danger",     "panel",        "knob"};
    return kNames;
}

Palette::Palette(PaletteColors colors, bool dark, QObject* parent)
    : QObject(parent), colors_(colors), dark_(dark) {}

void Palette::setColors(const PaletteColors& colors) {
    if (colors == colors_)
        return;
    colors_ = colors;
    emit changed();
}

PaletteColors blendPalette(const PaletteColors& from, const PaletteColors& to, double t) {
    // clamp would let NaN through to lround, so NaN counts as the end, as in lerpPalette.
    t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
    const auto a = from.toArray();
    const auto b = to.toArray();
    std::array<QRgb, PaletteColors::kCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        // qRgb sets alpha to 255, so the result is opaque whatever alpha the inputs carry.
        out[i] = qRgb(blendChannel(qRed(a[i]), qRed(b[i]), t),
                      blendChannel(qGreen(a[i]), qGreen(b[i]), t),
                      blendChannel(qBlue(a[i]), qBlue(b[i]), t));
    }
    return PaletteColors::fromArray(out);
}

}  // namespace wendlemark
