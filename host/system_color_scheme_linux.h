// The desktop's appearance on Linux, from the XDG desktop portal's settings
// (org.freedesktop.portal.Settings) and their changes:
// - "org.freedesktop.appearance" "color-scheme" (1 = prefers dark); where no
//   portal answers it, the lightness of the application palette's window
//   colour (which the platform theme sets);
// - "org.gnome.desktop.interface" "enable-animations" (false = the desktop
//   asks for no animations); where the portal does not have it, animations
//   stay on.
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QVariant>
#include <optional>

#include "services/platform/system_color_scheme.h"

namespace wendlemark {

// The portal's answer to Read or a SettingChanged value (a variant, maybe
// nested in further variants) as dark (true) or not; none for a value that
// is not a number.
std::optional<bool> portalColorSchemeIsDark(const QVariant& value);

// The same for "enable-animations": whether the desktop asks for no
// animations; none for a value that is not a boolean.
std::optional<bool> portalReducedMotion(const QVariant& value);

class SystemColorSchemeLinux : public SystemColorScheme {
    Q_OBJECT

public:
    // Asks the session bus's portal at once (asynchronously) and follows it.
    explicit SystemColorSchemeLinux(QObject* parent = nullptr);
    // The same on `bus` (tests bring a bus of their own).
    explicit SystemColorSchemeLinux(QDBusConnection bus, QObject* parent = nullptr);

    bool isDark() const override { return dark_; }
    bool reducedMotion() const override { return reducedMotion_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void read(QDBusConnection& bus, const QString& nameSpace, const QString& key);
    void take(const QString& nameSpace, const QString& key, const QVariant& value);
    void setDark(bool dark);
    void setReducedMotion(bool reduced);
    static bool paletteIsDark();

    bool dark_ = false;
    bool reducedMotion_ = false;
    // The portal has answered the colour scheme: the palette no longer counts.
    bool portal_ = false;
};

}  // namespace wendlemark
