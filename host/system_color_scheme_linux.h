// The desktop's appearance on Linux: the XDG desktop portal's
// "org.freedesktop.appearance" "color-scheme" setting (1 = prefers dark)
// and its changes; where no portal answers, the lightness of the
// application palette's window colour (which the platform theme sets).
#pragma once

#include <QDBusVariant>
#include <QVariant>
#include <optional>

#include "services/platform/system_color_scheme.h"

namespace wendlemark {

// The portal's answer to Read or a SettingChanged value (a variant, maybe
// nested in further variants) as dark (true) or not; none for a value that
// is not a number.
std::optional<bool> portalColorSchemeIsDark(const QVariant& value);

class SystemColorSchemeLinux : public SystemColorScheme {
    Q_OBJECT

public:
    // Asks the session bus's portal at once (asynchronously) and follows it.
    explicit SystemColorSchemeLinux(QObject* parent = nullptr);

    bool isDark() const override { return dark_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void set(bool dark);
    static bool paletteIsDark();

    bool dark_ = false;
    bool portal_ = false;
};

}  // namespace wendlemark
