/*
 * Gives QML one live status object per stored pairing and keeps it in step with the sync
 * controllers. of() finds or makes the object in the family objects_. The signal connections set
 * up in the constructor then call take() on objects that already exist.
 */
#include "ui/bridge/shared/status_singleton.h"

#include <QDebug>
#include <cmath>
#include <set>
#include <utility>

#include "state/app_state.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"

namespace wendlemark {

StatusSingleton::StatusSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), objects_(this, [&state](const std::string& id) {
          // throw the lastReport read
          return std::make_unique<PairingStatusObject>(state, QString::fromStdString(id));
      }) {
    discardRemovedPairings(this, state_, objects_);
    SyncControllerRegistry& controllers = state_.controllers();
    connect(&controllers, &SyncControllerRegistry::statusChanged, this,
            [this](const QString& pairingId) {
                // find() makes nothing, so a status change creates no object for a pairing nobody
                // has asked about.
                if (PairingStatusObject* object = objects_.find(pairingId.toStdString()))
                    object->take();
            });
    // A discarded controller (a setup import) is made afresh with the newest
    // stored report.
    connect(&controllers, &SyncControllerRegistry::revisionChanged, this, [this] {
        // Skips an id whose pairing is no longer stored although its object is still in the
        // family.
        for (const std::string& id : objects_.ids()) {
            if (state_.pairings().find(id) != nullptr)
                objects_.find(id)->take();
        }
    });
}

PairingStatusObject* StatusSingleton::of(const QString& pairingId) {
    return storedPairingObject(state_, objects_, pairingId);
}

}  // namespace wendlemark
