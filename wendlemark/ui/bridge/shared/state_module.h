// The objects behind the singletons of the QML module Wendlemark.State,
// through which the screens reach the application's state, and the one
// step that installs them (with the catalogue of the singleton L10n) for
// the engines that read the singletons from then on (the newest install
// wins). One module object per state.
//
// Main thread only. The state must outlive the module, and the module every
// engine that used it (or at least every item of such an engine that still
// binds to it).
#pragma once

#include <QObject>
#include <memory>

namespace wendlemark {

class AppState;
class L10nCell;
class DetailResolution;
class FolderDialog;
class SettingsSingleton;
class AccountsSingleton;
class PairingsSingleton;
class StatusSingleton;
class SchedulesSingleton;
class ActivitySingleton;
class HomeActionsSingleton;
class PairingDetailSingleton;
class FilterRulesSingleton;
class SetupActions;
class AppSingleton;
class PairingsViewModel;

class StateModule : public QObject {
    Q_OBJECT

public:
    // `homeActions`: the dialogs the state was built with, when they are the
    // screens' (ui/bridge/home/home_actions_singleton.h); else the module makes one,
    // whose requests then never come from the state. Creates the
    // coordinator (the schedules follow it).
    // throw what the state's cells throw on their first read
    explicit StateModule(AppState& state, std::shared_ptr<HomeActionsSingleton> homeActions = {},
                         QObject* parent = nullptr);
    ~StateModule() override;

    AppState& state() const { return state_; }
    SettingsSingleton& settings() const { return *settings_; }
    AccountsSingleton& accounts() const { return *accounts_; }
    PairingsSingleton& pairings() const { return *pairings_; }
    StatusSingleton& status() const { return *status_; }
    SchedulesSingleton& schedules() const { return *schedules_; }
    ActivitySingleton& activity() const { return *activity_; }
    HomeActionsSingleton& homeActions() const { return *homeActions_; }
    PairingDetailSingleton& pairingDetail() const { return *pairingDetail_; }
    FilterRulesSingleton& filterRules() const { return *filterRules_; }
    SetupActions& setup() const { return *setup_; }
    AppSingleton& app() const { return *app_; }
    FolderDialog& folderDialog() const { return *folderDialog_; }
    DetailResolution& detailResolution() const { return *detailResolution_; }
    // Made by the first install.
    PairingsViewModel& pairingsModel() const { return *pairingsModel_; }

private:
    AppState& state_;
    SettingsSingleton* settings_;
    AccountsSingleton* accounts_;
    PairingsSingleton* pairings_;
    StatusSingleton* status_;
    SchedulesSingleton* schedules_;
    ActivitySingleton* activity_;
    std::shared_ptr<HomeActionsSingleton> homeActions_;
    PairingDetailSingleton* pairingDetail_;
    FilterRulesSingleton* filterRules_;
    SetupActions* setup_;
    AppSingleton* app_;
    FolderDialog* folderDialog_;
    DetailResolution* detailResolution_;
    PairingsViewModel* pairingsModel_ = nullptr;

    friend void installQmlSingletons(L10nCell& l10n, StateModule* module);
};

// The one install step of the screens' C++ singletons, before an engine
// first reads them: `l10n` becomes the catalogue of the singleton L10n and
// `module`'s objects the singletons of Wendlemark.State (none without a
// module: a scene that shows no state). Engines that read them from then on
// see these (the newest install wins); both must outlive those engines.
void installQmlSingletons(L10nCell& l10n, StateModule* module = nullptr);

}  // namespace wendlemark
