// The application's settings as the screens and services see them: the
// stored settings row, and the only way to change it.
#pragma once

#include <QObject>

#include "data/app_database.h"
#include "data/app_settings.h"

namespace wendlemark {

// Main thread only. Every change is written to the database before the state
// changes; a failed write leaves the state as it was and reaches the caller.
class SettingsNotifier : public QObject {
    Q_OBJECT

public:
    // Loads the stored settings (every default when there is no row).
    // throw what AppDatabase::loadSettings throws
    explicit SettingsNotifier(AppDatabase& database, QObject* parent = nullptr);

    const AppSettings& state() const noexcept { return state_; }

    // Stores every field of `settings`, which then becomes the state as
    // given (not read back).
    // throw what AppDatabase::saveSettings throws
    void save(const AppSettings& settings);
    // save() of the current settings with onboarding completed.
    void completeOnboarding();
    // The state read afresh from the database.
    // throw what AppDatabase::loadSettings throws
    const AppSettings& reload();

signals:
    // After every save and reload, with the state before and after.
    void changed(const AppSettings& previous, const AppSettings& current);

private:
    void setState(AppSettings next);

    AppDatabase& database_;
    AppSettings state_;
};

}  // namespace wendlemark
