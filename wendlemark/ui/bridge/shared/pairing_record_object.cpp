/*
 * Holds a copy of one pairing's stored record for QML. take looks the pairing up by id and either
 * replaces the copy or, when it is gone, marks it as no longer stored and keeps the last one.
 */
#include "ui/bridge/shared/pairing_record_object.h"

#include <QMetaObject>
#include <optional>
#include <string>
#include <utility>

#include "data/provider_kinds.h"
#include "services/async_steps.h"
#include "services/sync/provider_factory.h"
#include "state/app_state.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"
#include "util/errors.h"

namespace wendlemark {

PairingRecordObject::PairingRecordObject(AppState& state, QString pairingId, QObject* parent)
    : QObject(parent), state_(state), pairingId_(std::move(pairingId)) {
    // Nothing can be connected yet, so the signals of this first read go unheard.
    take();
}

void PairingRecordObject::take() {
    const Pairing* pairing = state_.pairings().find(pairingId_.toStdString());
    if (pairing == nullptr) {
        if (stored_) {
            stored_ = false;
            emit storedChanged();
        }
        return;
    }
    value_ = PairingValue(*pairing);
    emit valueChanged();
}

}  // namespace wendlemark
