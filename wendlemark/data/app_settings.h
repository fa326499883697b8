#pragma once

#include <optional>
#include <string>

#include "data/app_locale.h"
#include "data/app_theme_mode.h"
#include "data/host_name.h"

namespace wendlemark {

// The fields AppSettings::copyWith may replace; an absent one keeps its value.
// The two background flags are not among them on purpose: a copy always
// carries them over.
struct AppSettingsChanges {
    std::optional<std::string> deviceName = std::nullopt;
    std::optional<bool> launchAtLogin = std::nullopt;
    std::optional<bool> notificationsEnabled = std::nullopt;
    std::optional<bool> closeToTray = std::nullopt;
    std::optional<AppThemeMode> themeMode = std::nullopt;
    std::optional<AppLocale> locale = std::nullopt;
    std::optional<bool> onboardingCompleted = std::nullopt;
};

// The application's settings, one per installation. Every field has a
// default; the device name's is the host name at the moment the record is
// built, so a record built elsewhere carries that machine's name.
struct AppSettings {
    std::string deviceName = hostName();
    bool launchAtLogin = false;
    bool notificationsEnabled = true;
    bool closeToTray = true;
    AppThemeMode themeMode = AppThemeMode::system;
    AppLocale locale = AppLocale::system;
    bool onboardingCompleted = false;
    // Kept in the settings row and saved back unchanged; nothing acts on them.
    bool backgroundSyncEnabled = true;
    bool backgroundSyncUnmeteredOnly = true;

    AppSettings copyWith(const AppSettingsChanges& changes) const {
        AppSettings copy = *this;
        if (changes.deviceName)
            copy.deviceName = *changes.deviceName;
        if (changes.launchAtLogin)
            copy.launchAtLogin = *changes.launchAtLogin;
        if (changes.notificationsEnabled)
            copy.notificationsEnabled = *changes.notificationsEnabled;
        if (changes.closeToTray)
            copy.closeToTray = *changes.closeToTray;
        if (changes.themeMode)
            copy.themeMode = *changes.themeMode;
        if (changes.locale)
            copy.locale = *changes.locale;
        if (changes.onboardingCompleted)
            copy.onboardingCompleted = *changes.onboardingCompleted;
        return copy;
    }
};

}  // namespace wendlemark
