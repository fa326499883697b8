/*
 * Mirrors a pairing's cell in the application's state for QML: conflicts as a converted list,
 * reports through a model that stays the same object.
 */
#include "ui/bridge/detail/pairing_detail_object.h"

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

PairingDetailObject::PairingDetailObject(AppState& state, const QString& pairingId)
    : cell_(state.pairingDetail(pairingId.toStdString())), pairingId_(pairingId), runs_(this) {
    const PairingDetail& detail = cell_.value();
    // Filled here as well, since the cell's signal tells only of later changes.
    conflicts_ = ConflictRowValue::listOf(detail.conflicts);
    runs_.setReports(detail.reports);
    connect(&cell_, &DerivedCell::changed, this, &PairingDetailObject::take);
}

void PairingDetailObject::take() {
    const PairingDetail& detail = cell_.value();
    conflicts_ = ConflictRowValue::listOf(detail.conflicts);
    runs_.setReports(detail.reports);
    // Emitted after both parts are replaced, so that a handler doesn't see new conflicts beside
    // old reports.
    emit changed();
}

}  // namespace wendlemark
