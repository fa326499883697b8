// The palettes as QML reads them (the singleton NativeColors of the module
// Wendlemark.Kit): the constant light and dark palettes and `current`, the one
// the window tree draws with. Kit items take `colors: NativeColors.current`
// and hand it on; a page that is always dark may pass NativeColors.dark.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>

#include "ui/kit/palette.h"

namespace wendlemark {

// The palette a theme transition shows at fraction t from `from` to `to`:
// colours do not blend, the palette flips half-way. Below 0.5 `from`; from
// 0.5 on, and for a fraction that is not a number, `to` (or `from` when
// there is no `to`).
const Palette* lerpPalette(const Palette* from, const Palette* to, double t) noexcept;

class NativeColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(wendlemark::Palette* current READ current NOTIFY currentChanged)
    Q_PROPERTY(wendlemark::Palette* light READ light CONSTANT)
    Q_PROPERTY(wendlemark::Palette* dark READ dark CONSTANT)

public:
    explicit NativeColors(QObject* parent = nullptr);

    Palette* current() const noexcept { return current_; }
    Palette* light() const noexcept { return light_; }
    Palette* dark() const noexcept { return dark_; }
    Palette* forDark(bool dark) const noexcept { return dark ? dark_ : light_; }

    // One of light() and dark(); the theme sets it.
    void setCurrent(const Palette* palette);

signals:
    void currentChanged();

private:
    Palette* light_;
    Palette* dark_;
    Palette* current_;
};

// The singleton NativeColors: the process's palettes (kitColors()) for
// every engine. Declared through this wrapper: a type that can be made
// without arguments would be made anew for each engine instead. The class
// is declared here alone: a second declaration of the same name, as an
// uncreatable type, left the tools a singleton without properties.
struct NativeColorsSingleton {
    Q_GADGET
    QML_FOREIGN(wendlemark::NativeColors)
    QML_NAMED_ELEMENT(NativeColors)
    QML_SINGLETON

public:
    static NativeColors* create(QQmlEngine* engine, QJSEngine* js);
};

}  // namespace wendlemark
