/*
 * Sets the time and the look of the screens. The time lives in the world's manual timers, so
 * nothing is cached here, and nowChanged_ is told after a move. Theme mode and language are saved
 * through the settings notifier, while system darkness and motion go straight to the kit's theme.
 */
#include "ui/harness/fixture_clock_and_appearance.h"

#include <QDebug>
#include <cmath>
#include <cstdint>
#include <utility>

#include "state/app_state.h"
#include "state/settings_notifier.h"
#include "testing/manual_timers.h"
#include "ui/harness/fixture_world.h"
#include "ui/kit/kit_setup.h"
#include "ui/kit/theme.h"

namespace wendlemark {

FixtureClockAndAppearance::FixtureClockAndAppearance(FixtureWorld& world,
                                                     std::function<void()> nowChanged)
    : world_(world), nowChanged_(std::move(nowChanged)) {}

double FixtureClockAndAppearance::nowMs() const {
    return static_cast<double>(world_.timers().nowMs());
}

void FixtureClockAndAppearance::setNow(double ms) {
    // Fractions round down, below zero too: 1500.9 becomes 1500 and -0.5 becomes -1, where a plain
    // cast would give 0.
    const auto target = static_cast<std::int64_t>(std::floor(ms));
    if (target == world_.timers().nowMs())
        return;
    // The clock moves before nowChanged_ runs, so a listener that reads nowMs() gets the new time.
    world_.timers().setNow(target);
    nowChanged_();
}

void FixtureClockAndAppearance::setThemeMode(const QString& mode) {
    const auto parsed = appThemeModeFromName(mode.toStdString());
    if (!parsed) {
        qWarning() << "Unknown theme mode" << mode;
        return;
    }
    SettingsNotifier& settings = world_.state().settings();
    // copyWith starts from the current settings, so the save changes the theme mode alone.
    settings.save(settings.state().copyWith({.themeMode = *parsed}));
}

void FixtureClockAndAppearance::setLanguage(const QString& language) {
    const auto parsed = appLocaleFromName(language.toStdString());
    if (!parsed) {
        qWarning() << "Unknown language" << language;
        return;
    }
    // The catalogue follows the setting, as in the application.
    SettingsNotifier& settings = world_.state().settings();
    settings.save(settings.state().copyWith({.locale = *parsed}));
}

void FixtureClockAndAppearance::setSystemDark(bool dark) {
    kitTheme().setSystemDark(dark);
}

void FixtureClockAndAppearance::setMotion(bool on) {
    kitTheme().setMotion(on);
}

void FixtureClockAndAppearance::reset() {
    setNow(static_cast<double>(FixtureWorld::kStartMs));
    kitTheme().setMotion(true);
    kitTheme().setSystemDark(false);
    // Set on the theme directly: reset itself saves no setting.
    kitTheme().applyModeNow(QStringLiteral("system"));
}

}  // namespace wendlemark
