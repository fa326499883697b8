/*
 * Keeps the schedule objects that QML reads and refreshes them when the schedule cell changes. The
 * constructor sets up both ways an object is affected later: discardRemovedPairings for pairings
 * that go away, and the cell's signal for new run times.
 */
#include "ui/bridge/shared/schedules_singleton.h"

#include <QDebug>
#include <cmath>
#include <set>
#include <utility>

#include "state/app_state.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"

namespace wendlemark {

SchedulesSingleton::SchedulesSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), objects_(this, [&state](const std::string& id) {
          return std::make_unique<PairingScheduleObject>(state, QString::fromStdString(id));
      }) {
    discardRemovedPairings(this, state_, objects_);
    connect(&state_.scheduleRuntime(), &DerivedCell::changed, this, [this] {
        // The slot is not told which pairing changed, so each object kept takes its record again.
        for (const std::string& id : objects_.ids())
            objects_.find(id)->take();
    });
}

PairingScheduleObject* SchedulesSingleton::of(const QString& pairingId) {
    return storedPairingObject(state_, objects_, pairingId);
}

}  // namespace wendlemark
