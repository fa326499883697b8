/*
 * Holds a copy of one pairing's entry in the schedule cell. The constructor fills it, and take
 * compares a new read with it and signals only a difference.
 */
#include "ui/bridge/shared/pairing_schedule_object.h"

#include <QDebug>
#include <cmath>
#include <set>
#include <utility>

#include "state/app_state.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"

namespace wendlemark {

// read uses state_ and pairingId_, so both must stay declared before value_.
PairingScheduleObject::PairingScheduleObject(AppState& state, QString pairingId, QObject* parent)
    : QObject(parent), state_(state), pairingId_(std::move(pairingId)), value_(read()) {}

ScheduleRuntimeValue PairingScheduleObject::read() const {
    const auto& runtimes = state_.scheduleRuntime().value();
    const auto it = runtimes.find(pairingId_.toStdString());
    return ScheduleRuntimeValue(it == runtimes.end() ? std::nullopt
                                                     : std::optional<ScheduleRuntime>(it->second));
}

void PairingScheduleObject::take() {
    ScheduleRuntimeValue next = read();
    // Keeps changes to other pairings' entries in the shared map from signalling here.
    if (next == value_)
        return;
    value_ = std::move(next);
    emit valueChanged();
}

}  // namespace wendlemark
