/*
 * Gives QML the rules object of a pairing out of a keyed collection that the singleton owns. The
 * collection holds a factory that builds the object from an id, and lookups go through
 * storedPairingObject.
 */
#include "ui/bridge/filters/filter_rules_singleton.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPromise>
#include <QQuickItem>
#include <algorithm>
#include <memory>
#include <utility>

#include "services/async_steps.h"
#include "state/app_state.h"
#include "state/filter_rules_notifier.h"
#include "state/pairing_detail_cell.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"
#include "util/errors.h"

namespace wendlemark {

FilterRulesSingleton::FilterRulesSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), objects_(this, [&state](const std::string& id) {
          // The captured reference is bound to the AppState, not to the constructor's parameter,
          // so it stays valid as long as the state lives.
          return std::make_unique<FilterRulesObject>(state, QString::fromStdString(id));
      }) {
    discardRemovedPairings(this, state_, objects_);
}

FilterRulesObject* FilterRulesSingleton::of(const QString& pairingId) {
    return storedPairingObject(state_, objects_, pairingId);
}

}  // namespace wendlemark
