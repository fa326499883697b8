/*
 * Reduces the chosen mode and the system setting to one dark flag, then brings two outputs to it:
 * the current palette of NativeColors, which flips half-way, and blended_, which mixes colours all
 * the way. Changes of mode or system setting go through retarget, which jumps to the end or starts
 * the animation. Animation ticks, seek and the jump all meet in setFraction, the one place that
 * computes both outputs from a fraction.
 */
#include "ui/kit/theme.h"

#include <QVariantAnimation>

#include "ui/kit/native_colors.h"

namespace wendlemark {

namespace {

QString knownMode(const QString& mode) {
    if (mode == u"light" || mode == u"dark")
        return mode;
    // Any other string, the empty one included, follows the system.
    return QStringLiteral("system");
}

}  // namespace

Theme::Theme(NativeColors& colors, QObject* parent)
    : QObject(parent),
      colors_(colors),
      from_(kLightPalette),
      blended_(new Palette(kLightPalette, false, this)),
      animation_(new QVariantAnimation(this)) {
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kTransitionMs);
    animation_->setEasingCurve(QEasingCurve::Linear);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFraction(value.toDouble()); });
    colors_.setCurrent(colors_.light());
}

Theme::~Theme() = default;

void Theme::setMode(const QString& mode) {
    const QString next = knownMode(mode);
    if (next == mode_)
        return;
    mode_ = next;
    emit modeChanged();
    retarget(motion_);
}

void Theme::applyModeNow(const QString& mode) {
    const QString next = knownMode(mode);
    const bool changed = next != mode_;
    mode_ = next;
    if (changed)
        emit modeChanged();
    // Runs even for an unchanged mode, so that a transition under way is finished at once.
    retarget(false);
}

void Theme::setSystemDark(bool dark) {
    if (dark == systemDark_)
        return;
    systemDark_ = dark;
    emit systemDarkChanged();
    retarget(motion_);
}

void Theme::setMotion(bool on) {
    if (on == motion_)
        return;
    motion_ = on;
    emit motionChanged();
    if (!on && animation_->state() == QAbstractAnimation::Running)
        seek(1.0);
}

bool Theme::targetDark() const {
    if (mode_ == u"dark")
        return true;
    if (mode_ == u"light")
        return false;
    return systemDark_;
}

void Theme::retarget(bool animate) {
    const bool next = targetDark();
    if (next == dark_ && animation_->state() != QAbstractAnimation::Running) {
        // Nothing to do, unless the shown palette lags (a seek stopped early).
        if (fraction_ >= 1.0)
            return;
    }
    // A transition that is interrupted starts again from what is shown.
    from_ = blended_->colors();
    const Palette* shown = colors_.current();
    animation_->stop();
    if (next != dark_) {
        // Handlers of darkChanged run before the palettes move and still see the old colours.
        dark_ = next;
        emit darkChanged();
    }
    if (!animate) {
        // Starting from the target's own colours makes every fraction show the target, so a later
        // seek(0.2) does not bring the old palette back.
        from_ = colors_.forDark(dark_)->colors();
        setFraction(1.0);
        return;
    }
    // The palette in force before the transition stays until half-way.
    colors_.setCurrent(shown);
    fraction_ = 0.0;
    emit fractionChanged();
    animation_->start();
}

void Theme::seek(double t) {
    animation_->stop();
    setFraction(t);
}

void Theme::setFraction(double t) {
    const Palette* to = colors_.forDark(dark_);
    const Palette* from = colors_.forDark(!dark_);
    // A start equal to the target has nothing to flip from; without this, fractions below 0.5
    // would select the opposite palette.
    if (from_ == to->colors())
        from = to;
    colors_.setCurrent(lerpPalette(from, to, t));
    blended_->setColors(blendPalette(from_, to->colors(), t));
    // After a jump from 1.0 to 1.0 the palettes above have changed though the fraction has not, so
    // only the signal depends on this test.
    if (t != fraction_) {
        fraction_ = t;
        emit fractionChanged();
    }
}

}  // namespace wendlemark
