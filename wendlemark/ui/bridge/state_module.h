// The objects behind the singletons of the QML module Wendlemark.State,
// through which the screens reach the application's state. One module
// object per state; registering it makes engines that read the singletons
// from then on see its objects (the newest registration wins).
//
// Main thread only. The state must outlive the module, and the module every
// engine that used it (or at least every item of such an engine that still
// binds to it).
#pragma once

#include <QObject>
#include <memory>

namespace wendlemark {

class AppState;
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
    // screens' (ui/bridge/action_singletons.h); else the module makes one,
    // whose requests then never come from the state. Creates the
    // coordinator (the schedules follow it).
    // throw what the state's cells throw on their first read
    explicit StateModule(AppState& state, std::shared_ptr<HomeActionsSingleton> homeActions = {},
                         QObject* parent = nullptr);
    ~StateModule() override;

    // Makes the module's objects the ones that the singletons of the module
    // Wendlemark.State hand to the engines that first read them from now on
    // (the newest registration wins).
    void registerTypes();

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
    // Made by the first registerTypes.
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
    PairingsViewModel* pairingsModel_ = nullptr;
};

}  // namespace wendlemark
