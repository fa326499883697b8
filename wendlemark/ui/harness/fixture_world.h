// What every part of the fixture shares: the real application state
// (AppState) over a database in a temporary folder, with an in-memory
// keychain, a scripted sync runner, manual timers on the fixture's clock,
// silent notifications, the fixture's file dialogs and update answers, and
// the module Wendlemark.State over it. The parts (fixture_*.h) are handed
// this world; each plays one side of it.
//
// Main thread only.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/app_database.h"
#include "ui/harness/fixture_file_dialogs.h"
#include "ui/harness/fixture_updates.h"

namespace wendlemark {

class AppState;
class HomeActionsSingleton;
class MemorySecretsBackend;
class StateModule;

namespace testkit {
class ManualTimers;
class ScriptedRunner;
class SilentNotifications;
}  // namespace testkit

class FixtureWorld {
public:
    // 2024-03-05 10:00 in Berlin.
    static constexpr std::int64_t kStartMs = 1709629200000;

    // `fileDialogsChanged` and `updateChecked` are handed to the file dialogs
    // and the update answers.
    // throw what opening the temporary database or building the state throws
    FixtureWorld(std::function<void()> fileDialogsChanged, std::function<void()> updateChecked);
    ~FixtureWorld();
    FixtureWorld(const FixtureWorld&) = delete;
    FixtureWorld& operator=(const FixtureWorld&) = delete;

    AppState& state() { return *state_; }
    const AppState& state() const { return *state_; }
    AppDatabase& database() { return *database_; }
    MemorySecretsBackend& keychain() { return *keychain_; }
    const MemorySecretsBackend& keychain() const { return *keychain_; }
    testkit::ScriptedRunner& runner() { return *runner_; }
    const testkit::ScriptedRunner& runner() const { return *runner_; }
    testkit::ManualTimers& timers() { return *timers_; }
    const testkit::ManualTimers& timers() const { return *timers_; }
    FixtureFileDialogs& dialogs() { return *dialogs_; }
    const FixtureFileDialogs& dialogs() const { return *dialogs_; }
    FixtureUpdates& updates() { return updates_; }
    const FixtureUpdates& updates() const { return updates_; }
    StateModule& module() { return *module_; }

    // A path in the temporary folder.
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // The application database's file (for a second connection of a test's
    // own, such as a trigger that refuses writes).
    std::string databasePath() const;
    // The state's sync index file.
    QString syncIndexPath() const;

private:
    QTemporaryDir dir_;
    FixtureUpdates updates_;
    std::unique_ptr<AppDatabase> database_;
    std::shared_ptr<MemorySecretsBackend> keychain_;
    std::unique_ptr<testkit::SilentNotifications> notifications_;
    std::unique_ptr<testkit::ScriptedRunner> runner_;
    std::shared_ptr<testkit::ManualTimers> timers_;
    std::shared_ptr<HomeActionsSingleton> homeActions_;
    std::shared_ptr<FixtureFileDialogs> dialogs_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<StateModule> module_;
};

}  // namespace wendlemark
