/*
 * Publishes one module's objects to QML. The constructor builds the singletons over the state,
 * registerTypes() makes the module the current one, and each create() for an engine fetches its
 * object from the current module through published(). The current module is one pointer for the
 * whole process, so an engine made before registration still works if it reads afterwards, while
 * one that reads too early gets null.
 */
#include "ui/bridge/state_module.h"

#include <QPointer>
#include <QQmlEngine>

#include "ui/bridge/action_singletons.h"
#include "ui/bridge/app_singletons.h"
#include "ui/bridge/license_notices.h"
#include "ui/bridge/live_singletons.h"
#include "ui/bridge/pairings_view_model.h"
#include "ui/bridge/record_singletons.h"
#include "ui/bridge/settings_actions.h"
#include "ui/bridge/setup_actions.h"

namespace wendlemark {

namespace {

// The module whose objects the singletons hand to the engines that read
// them from now on.
QPointer<StateModule>& current() {
    static QPointer<StateModule> module;
    return module;
}

// `member` of the current module, which stays owned by it.
template <typename T>
T* published(T& (StateModule::*member)() const) {
    // The QPointer makes this null also after the current module was destroyed.
    StateModule* module = current();
    if (module == nullptr) {
        qWarning("A screen read the state before a state module was registered");
        return nullptr;
    }
    T* object = &(module->*member)();
    // The module owns it; the engine must never delete it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

}  // namespace

// The singletons are given this module as parent. homeActions is the exception: it is shared with
// whoever passed it and may outlive the module. An empty pointer is replaced by a new object, so
// homeActions_ is never null when attach() is called on it.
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
      setup_(SetupActions::create(state, this)),
      app_(new AppSingleton(state, this)) {
    homeActions_->attach(state);
    qRegisterMetaType<PairingStatusObject*>();
    qRegisterMetaType<PairingDetailObject*>();
    qRegisterMetaType<FilterRulesObject*>();
}

// Clears only what still points here: if a module over another state registered later, destroying
// this one leaves that registration alone. The QPointer would become null by itself only in
// ~QObject, when homeActions_ is already released.
StateModule::~StateModule() {
    if (current() == this)
        current() = nullptr;
    if (SettingsActions::defaultState() == &state_)
        SettingsActions::setDefaultState(nullptr);
}

void StateModule::registerTypes() {
    // The home screen's pairings section.
    if (pairingsModel_ == nullptr)
        pairingsModel_ = new PairingsViewModel(state_, this);
    // Set after the model exists, because pairingsModel() dereferences the pointer that the block
    // above fills. A second call keeps the same model and only makes this module and its state
    // current again.
    current() = this;
    // The settings section's actions, one object per view.
    SettingsActions::setDefaultState(&state_);
}

SettingsSingleton* SettingsSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::settings);
}
AccountsSingleton* AccountsSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::accounts);
}
PairingsSingleton* PairingsSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::pairings);
}
StatusSingleton* StatusSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::status);
}
SchedulesSingleton* SchedulesSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::schedules);
}
ActivitySingleton* ActivitySingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::activity);
}
HomeActionsSingleton* HomeActionsQmlSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::homeActions);
}
PairingDetailSingleton* PairingDetailSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::pairingDetail);
}
FilterRulesSingleton* FilterRulesSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::filterRules);
}
// Not the create(state, parent) overload, which the constructor uses to make the object returned
// here.
SetupActions* SetupActions::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::setup);
}
AppSingleton* AppSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::app);
}
PairingsViewModel* PairingsViewModel::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::pairingsModel);
}

}  // namespace wendlemark
