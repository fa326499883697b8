/*
 * Mirrors the status of one pairing's sync controller and derives the paced byte progress from it.
 * The constructor and take both read through the registry of controllers, and the pace calls take
 * again through its callback.
 */
#include "ui/bridge/shared/pairing_status_object.h"

#include <QDebug>
#include <cmath>
#include <set>
#include <utility>

#include "state/app_state.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"

namespace wendlemark {

PairingStatusObject::PairingStatusObject(AppState& state, QString pairingId, QObject* parent)
    : QObject(parent), state_(state), pairingId_(std::move(pairingId)) {
    // A failure to read here leaves the constructor as an exception, while take catches and logs
    // it.
    const PairingStatus& status =
        state_.controllers().controller(pairingId_.toStdString()).status();
    value_ = PairingStatusValue(status);
    takeProgress(status);
}

void PairingStatusObject::take() {
    try {
        // A controller made afresh reads the newest report.
        const PairingStatus& status =
            state_.controllers().controller(pairingId_.toStdString()).status();
        value_ = PairingStatusValue(status);
        takeProgress(status);
    } catch (...) {
        qWarning().noquote() << "The status of a pairing cannot be read:"
                             << QString::fromStdString(errorText(std::current_exception()));
        // The failed read is not announced with valueChanged.
        return;
    }
    emit valueChanged();
}

void PairingStatusObject::takeProgress(const PairingStatus& status) {
    const auto* syncing = std::get_if<StatusSyncing>(&status);
    const double next =
        pace_.shown(pairingId_, syncing ? byteFraction(syncing->bytesDone, syncing->bytesTotal)
                                        : ProgressPace::kNone);
    // The pace may return the number already shown; bindings to the bar are then left alone,
    // though take still emits valueChanged.
    if (next == progress_)
        return;
    progress_ = next;
    emit progressChanged();
}

}  // namespace wendlemark
