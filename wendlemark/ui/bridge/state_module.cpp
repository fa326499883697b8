#include "ui/bridge/state_module.h"

#include <QtQml/qqml.h>

#include <QQmlEngine>

#include "ui/bridge/action_singletons.h"
#include "ui/bridge/app_singletons.h"
#include "ui/bridge/license_notices.h"
#include "ui/bridge/live_singletons.h"
#include "ui/bridge/pairings_view_model.h"
#include "ui/bridge/record_singletons.h"
#include "ui/bridge/settings_actions.h"

namespace wendlemark {

namespace {

constexpr const char* kUri = "Wendlemark.State";

template <typename T>
void registerSingleton(T* object, const char* name) {
    qmlRegisterSingletonType<T>(kUri, 1, 0, name, [object](QQmlEngine*, QJSEngine*) -> QObject* {
        // The module owns it; the engine must never delete it.
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    });
}

}  // namespace

StateModule::StateModule(AppState& state, std::shared_ptr<HomeActionsSingleton> homeActions,
                         QObject* parent)
    : QObject(parent),
      state_(state),
      settings_(new SettingsSingleton(state, this)),
      accounts_(new AccountsSingleton(state, this)),
      pairings_(new PairingsSingleton(state, this)),
      status_(new StatusSingleton(state, this)),
      schedules_(new SchedulesSingleton(state, this)),
      activity_(new ActivitySingleton(state, this)),
      homeActions_(homeActions ? std::move(homeActions) : std::make_shared<HomeActionsSingleton>()),
      pairingDetail_(new PairingDetailSingleton(state, this)),
      filterRules_(new FilterRulesSingleton(state, this)),
      setup_(new SetupSingleton(state, this)),
      app_(new AppSingleton(state, this)) {
    homeActions_->attach(state);
    qRegisterMetaType<PairingStatusObject*>();
    qRegisterMetaType<PairingDetailObject*>();
    qRegisterMetaType<FilterRulesObject*>();
}

StateModule::~StateModule() {
    if (SettingsActions::defaultState() == &state_)
        SettingsActions::setDefaultState(nullptr);
}

void StateModule::registerTypes() {
    registerSingleton(settings_, "Settings");
    registerSingleton(accounts_, "Accounts");
    registerSingleton(pairings_, "Pairings");
    registerSingleton(status_, "Status");
    registerSingleton(schedules_, "Schedules");
    registerSingleton(activity_, "Activity");
    registerSingleton(homeActions_.get(), "HomeActions");
    registerSingleton(pairingDetail_, "PairingDetail");
    registerSingleton(filterRules_, "FilterRules");
    registerSingleton(setup_, "Setup");
    registerSingleton(app_, "App");
    // The home screen's pairings section.
    registerPairingsModel(state_, *this);
    // The settings section's actions, one object per view.
    SettingsActions::setDefaultState(&state_);
    qmlRegisterType<SettingsActions>(kUri, 1, 0, "SettingsActions");
    qmlRegisterType<LicenseNotices>(kUri, 1, 0, "LicenseNotices");
}

}  // namespace wendlemark
