// Light or dark, and the transition between them (the singleton Theme of
// the module Wendlemark.Kit).
//
// `mode` is the user's choice ("system", "light" or "dark"); `systemDark`
// the operating system's appearance, which the host's colour-scheme service
// keeps up to date. When the brightness they give changes, a linear 200 ms
// transition runs: the window colour and the Controls palette (`blended`)
// blend along it, while NativeColors.current flips at its half-way point
// (lerpPalette). The first brightness a root applies is taken at once.
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "ui/kit/palette.h"

class QVariantAnimation;

namespace wendlemark {

class NativeColors;

inline constexpr char kHeadingFontFamily[] = "Space Grotesk";
inline constexpr char kBodyFontFamily[] = "Inter";
// Inter whose plain digits are the tabular ones, for figures in columns.
inline constexpr char kTabularFontFamily[] = "Inter Tabular";
inline constexpr char kMonoFontFamily[] = "Geist Mono";
inline constexpr char kIconFontFamily[] = "Material Icons";

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY systemDarkChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY fractionChanged)
    Q_PROPERTY(wendlemark::Palette* blended READ blended CONSTANT)
    Q_PROPERTY(bool motion READ motion WRITE setMotion NOTIFY motionChanged)
    Q_PROPERTY(QString headingFont READ headingFont CONSTANT)
    Q_PROPERTY(QString bodyFont READ bodyFont CONSTANT)
    Q_PROPERTY(QString tabularFont READ tabularFont CONSTANT)
    Q_PROPERTY(QString monoFont READ monoFont CONSTANT)
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)

public:
    static constexpr int kTransitionMs = 200;

    explicit Theme(NativeColors& colors, QObject* parent = nullptr);
    ~Theme() override;

    // The process's theme (kitTheme()), for every engine.
    static Theme* create(QQmlEngine* engine, QJSEngine* js);

    QString mode() const { return mode_; }
    // Unknown modes count as "system". Animated, as a change of the setting.
    void setMode(const QString& mode);
    // The same without a transition: a root's first value.
    Q_INVOKABLE void applyModeNow(const QString& mode);

    bool systemDark() const noexcept { return systemDark_; }
    void setSystemDark(bool dark);

    // The brightness the theme is at, or heading for.
    bool dark() const noexcept { return dark_; }
    // Along the running transition, 0 to 1; 1 when none runs.
    double fraction() const noexcept { return fraction_; }
    Palette* blended() const noexcept { return blended_; }

    // Off: every change is taken at once (screenshots).
    bool motion() const noexcept { return motion_; }
    void setMotion(bool on);

    // Stops a running transition at fraction t (tests).
    Q_INVOKABLE void seek(double t);

    QString headingFont() const { return QString::fromLatin1(kHeadingFontFamily); }
    QString bodyFont() const { return QString::fromLatin1(kBodyFontFamily); }
    QString tabularFont() const { return QString::fromLatin1(kTabularFontFamily); }
    QString monoFont() const { return QString::fromLatin1(kMonoFontFamily); }
    QString iconFont() const { return QString::fromLatin1(kIconFontFamily); }

signals:
    void modeChanged();
    void systemDarkChanged();
    void darkChanged();
    void fractionChanged();
    void motionChanged();

private:
    bool targetDark() const;
    void retarget(bool animate);
    void setFraction(double t);

    NativeColors& colors_;
    QString mode_ = QStringLiteral("system");
    bool systemDark_ = false;
    bool dark_ = false;
    double fraction_ = 1.0;
    bool motion_ = true;
    PaletteColors from_;
    Palette* blended_;
    QVariantAnimation* animation_;
};

}  // namespace wendlemark
