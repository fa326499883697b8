/*
 * Saving, finishing onboarding and reloading all end in one private setter, which swaps the held
 * settings and emits the change even when old and new are equal.
 */
#include "state/settings_notifier.h"

#include <utility>

namespace wendlemark {

SettingsNotifier::SettingsNotifier(AppDatabase& database, QObject* parent)
    : QObject(parent), database_(database), state_(database_.loadSettings()) {}

void SettingsNotifier::save(const AppSettings& settings) {
    database_.saveSettings(settings);  // throw SqliteError
    setState(settings);
}

void SettingsNotifier::completeOnboarding() {
    save(state_.copyWith({.onboardingCompleted = true}));
}

const AppSettings& SettingsNotifier::reload() {
    setState(database_.loadSettings());  // throw SqliteError
    return state_;
}

void SettingsNotifier::setState(AppSettings next) {
    // The old value is moved out first, because the signal carries both.
    AppSettings previous = std::exchange(state_, std::move(next));
    emit changed(previous, state_);
}

}  // namespace wendlemark
