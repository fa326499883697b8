/*
 * Connects the singletons QML asks for with one set of C++ objects built over an AppState. The
 * StateModule constructor makes nearly all of these objects, and installQmlSingletons() makes a
 * module the current one. When an engine first needs a singleton, it calls the matching create(),
 * which fetches the object from the current module through published(). Engines served by the same
 * module therefore share its objects. The install has to come before an engine's first read,
 * because an engine keeps the instance it was given.
 */
#include "ui/bridge/shared/state_module.h"

#include <QPointer>
#include <QQmlEngine>

#include "state/l10n_cell.h"
#include "ui/bridge/detail/detail_resolution.h"
#include "ui/bridge/detail/pairing_detail_object.h"
#include "ui/bridge/detail/pairing_detail_singleton.h"
#include "ui/bridge/filters/filter_rules_object.h"
#include "ui/bridge/filters/filter_rules_singleton.h"
#include "ui/bridge/forms/folder_dialog.h"
#include "ui/bridge/home/activity_singleton.h"
#include "ui/bridge/home/home_actions_singleton.h"
#include "ui/bridge/home/pairings_view_model.h"
#include "ui/bridge/settings/license_notices.h"
#include "ui/bridge/settings/settings_actions.h"
#include "ui/bridge/setup/setup_actions.h"
#include "ui/bridge/shared/accounts_singleton.h"
#include "ui/bridge/shared/app_singleton.h"
#include "ui/bridge/shared/pairing_status_object.h"
#include "ui/bridge/shared/pairings_singleton.h"
#include "ui/bridge/shared/schedules_singleton.h"
#include "ui/bridge/shared/settings_singleton.h"
#include "ui/bridge/shared/status_singleton.h"

namespace wendlemark {

namespace {

// The module whose objects the singletons hand to the engines that read
// them from now on.
QPointer<StateModule>& current() {
    // Returns a reference so that the install and the destructor can assign to it. The QPointer
    // turns null by itself when the module is destroyed.
    static QPointer<StateModule> module;
    return module;
}

// `member` of the current module, which stays owned by it.
template <typename T>
T* published(T& (StateModule::*member)() const) {
    // `member` is a getter of StateModule, and T follows from it, so each create() gets the right
    // type without a cast.
    StateModule* module = current();
    // Without an installed module the engine gets null and the log a warning, instead of a crash.
    if (module == nullptr) {
        qWarning("A screen read the state before a state module was installed");
        return nullptr;
    }
    T* object = &(module->*member)();
    // The module owns it; the engine must never delete it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

}  // namespace

// The objects created with `this` as parent are deleted by QObject along with the module.
// homeActions_ is the exception: it is shared with whoever passed it in, and the module makes one
// only when none was given.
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
      app_(new AppSingleton(state, this)),
      folderDialog_(new FolderDialog(state, this)),
      detailResolution_(new DetailResolution(state, this)) {
    // Runs for a passed object and for one made here alike.
    homeActions_->attach(state);
    // Makes these pointer types known to Qt's meta-type system before a screen calls a method that
    // returns one, as Status.of() does.
    qRegisterMetaType<PairingStatusObject*>();
    qRegisterMetaType<PairingDetailObject*>();
    qRegisterMetaType<FilterRulesObject*>();
}

// Withdraws only what still points at this module. With A installed and then B, destroying A
// leaves B current.
StateModule::~StateModule() {
    if (current() == this)
        current() = nullptr;
    // The default state is held by SettingsActions as a plain pointer, so it has to be cleared
    // here, and only if it is this module's state.
    if (SettingsActions::defaultState() == &state_)
        SettingsActions::setDefaultState(nullptr);
}

// A second install replaces the current module for later create() calls; engines that already hold
// an instance are not switched over. The pairings model is made once per module and reused when
// the same module is installed again.
void installQmlSingletons(L10nCell& l10n, StateModule* module) {
    L10nCell::registerQmlSingleton(&l10n);
    current() = module;
    // With no module, the state singletons read from now on come out as null with a warning, while
    // L10n still works.
    if (module == nullptr)
        return;
    // The home screen's pairings section.
    if (module->pairingsModel_ == nullptr)
        module->pairingsModel_ = new PairingsViewModel(module->state_, module);
    // The settings section's actions, one object per view.
    SettingsActions::setDefaultState(&module->state_);
}

// The engine arguments go unused here and in the functions below, since the object belongs to the
// module and not to the engine that asks.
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
// This object is held by a shared_ptr, so an engine that deleted it would cause a second deletion;
// published() rules that out by setting C++ ownership.
HomeActionsSingleton* HomeActionsQmlSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::homeActions);
}
PairingDetailSingleton* PairingDetailSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::pairingDetail);
}
FilterRulesSingleton* FilterRulesSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::filterRules);
}
// The overload the engine calls. The one taking a state and a parent, used by the constructor
// above, is what makes the object.
SetupActions* SetupActions::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::setup);
}
AppSingleton* AppSingleton::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::app);
}
FolderDialog* FolderDialog::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::folderDialog);
}
DetailResolution* DetailResolution::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::detailResolution);
}
// The getter dereferences a pointer that is null until the first install. That holds because
// published() finds a module only once an install has set it.
PairingsViewModel* PairingsViewModel::create(QQmlEngine*, QJSEngine*) {
    return published(&StateModule::pairingsModel);
}

}  // namespace wendlemark
