// The application's settings as the screens read them: a typed value over
// the stored record, copied when read. Fields have the record's names;
// the theme mode and the language read as their names. The record stays
// whole inside for C++ readers.
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <utility>

#include "data/app_settings.h"

namespace wendlemark {

class AppSettingsValue {
    Q_GADGET
    QML_VALUE_TYPE(appSettings)
    Q_PROPERTY(QString deviceName READ deviceName)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled)
    Q_PROPERTY(bool closeToTray READ closeToTray)
    // "system", "light" or "dark".
    Q_PROPERTY(QString themeMode READ themeMode)
    // "system" or a language's code.
    Q_PROPERTY(QString locale READ locale)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted)
    Q_PROPERTY(bool backgroundSyncEnabled READ backgroundSyncEnabled)
    Q_PROPERTY(bool backgroundSyncUnmeteredOnly READ backgroundSyncUnmeteredOnly)

public:
    // The defaults of a settings record (this machine's name).
    AppSettingsValue() = default;
    explicit AppSettingsValue(AppSettings settings) : settings_(std::move(settings)) {}

    const AppSettings& settings() const { return settings_; }

    QString deviceName() const { return QString::fromStdString(settings_.deviceName); }
    bool launchAtLogin() const { return settings_.launchAtLogin; }
    bool notificationsEnabled() const { return settings_.notificationsEnabled; }
    bool closeToTray() const { return settings_.closeToTray; }
    QString themeMode() const;
    QString locale() const;
    bool onboardingCompleted() const { return settings_.onboardingCompleted; }
    bool backgroundSyncEnabled() const { return settings_.backgroundSyncEnabled; }
    bool backgroundSyncUnmeteredOnly() const { return settings_.backgroundSyncUnmeteredOnly; }

private:
    AppSettings settings_;
};

}  // namespace wendlemark
