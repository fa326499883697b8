// The palette of the design: 20 named, fully opaque colours in a light and
// a dark variant. Every colour a screen draws with (apart from the few fixed
// colours of Kit.fixed) is one of these.
#pragma once

#include <QtQml/qqml.h>

#include <QColor>
#include <QObject>
#include <array>
#include <cstddef>

namespace wendlemark {

// The 20 colours as plain values, in declaration order.
struct PaletteColors {
    QRgb canvasBase = 0;
    QRgb canvasAlt = 0;
    QRgb canvasDeep = 0;
    QRgb sheetSurface = 0;
    QRgb hairline = 0;
    QRgb ink = 0;
    QRgb inkSecondary = 0;
    QRgb inkMuted = 0;
    QRgb accentWash = 0;
    QRgb fieldFill = 0;
    QRgb inkFaint = 0;
    QRgb accent = 0;
    QRgb onAccent = 0;
    QRgb successTone = 0;
    QRgb warning = 0;
    QRgb warningWash = 0;
    QRgb warningEdge = 0;
    QRgb danger = 0;
    QRgb panel = 0;
    QRgb knob = 0;

    static constexpr std::size_t kCount = 20;
    // The colours in declaration order, and their field names.
    std::array<QRgb, kCount> toArray() const;
    static PaletteColors fromArray(const std::array<QRgb, kCount>& values);
    static const std::array<const char*, kCount>& names();
    bool operator==(const PaletteColors&) const = default;
};

extern const PaletteColors kLightPalette;
extern const PaletteColors kDarkPalette;

// One palette as QML reads it: `colors.accent`, `colors["inkMuted"]`. The
// light and dark palettes never change; the blended palette of the theme
// changes while the theme animates.
class Palette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Palettes come from NativeColors")
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(QColor canvasBase READ canvasBase NOTIFY changed)
    Q_PROPERTY(QColor canvasAlt READ canvasAlt NOTIFY changed)
    Q_PROPERTY(QColor canvasDeep READ canvasDeep NOTIFY changed)
    Q_PROPERTY(QColor sheetSurface READ sheetSurface NOTIFY changed)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor inkSecondary READ inkSecondary NOTIFY changed)
    Q_PROPERTY(QColor inkMuted READ inkMuted NOTIFY changed)
    Q_PROPERTY(QColor accentWash READ accentWash NOTIFY changed)
    Q_PROPERTY(QColor fieldFill READ fieldFill NOTIFY changed)
    Q_PROPERTY(QColor inkFaint READ inkFaint NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor successTone READ successTone NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor warningWash READ warningWash NOTIFY changed)
    Q_PROPERTY(QColor warningEdge READ warningEdge NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor panel READ panel NOTIFY changed)
    Q_PROPERTY(QColor knob READ knob NOTIFY changed)

public:
    Palette(PaletteColors colors, bool dark, QObject* parent = nullptr);

    bool dark() const noexcept { return dark_; }
    const PaletteColors& colors() const noexcept { return colors_; }
    void setColors(const PaletteColors& colors);

    QColor canvasBase() const { return QColor::fromRgb(colors_.canvasBase); }
    QColor canvasAlt() const { return QColor::fromRgb(colors_.canvasAlt); }
    QColor canvasDeep() const { return QColor::fromRgb(colors_.canvasDeep); }
    QColor sheetSurface() const { return QColor::fromRgb(colors_.sheetSurface); }
    QColor hairline() const { return QColor::fromRgb(colors_.hairline); }
    QColor ink() const { return QColor::fromRgb(colors_.ink); }
    QColor inkSecondary() const { return QColor::fromRgb(colors_.inkSecondary); }
    QColor inkMuted() const { return QColor::fromRgb(colors_.inkMuted); }
    QColor accentWash() const { return QColor::fromRgb(colors_.accentWash); }
    QColor fieldFill() const { return QColor::fromRgb(colors_.fieldFill); }
    QColor inkFaint() const { return QColor::fromRgb(colors_.inkFaint); }
    QColor accent() const { return QColor::fromRgb(colors_.accent); }
    QColor onAccent() const { return QColor::fromRgb(colors_.onAccent); }
    QColor successTone() const { return QColor::fromRgb(colors_.successTone); }
    QColor warning() const { return QColor::fromRgb(colors_.warning); }
    QColor warningWash() const { return QColor::fromRgb(colors_.warningWash); }
    QColor warningEdge() const { return QColor::fromRgb(colors_.warningEdge); }
    QColor danger() const { return QColor::fromRgb(colors_.danger); }
    QColor panel() const { return QColor::fromRgb(colors_.panel); }
    QColor knob() const { return QColor::fromRgb(colors_.knob); }

signals:
    void changed();

private:
    PaletteColors colors_;
    bool dark_;
};

// Every colour of `from` blended towards `to` by t (0..1), channel by channel.
PaletteColors blendPalette(const PaletteColors& from, const PaletteColors& to, double t);

}  // namespace wendlemark
