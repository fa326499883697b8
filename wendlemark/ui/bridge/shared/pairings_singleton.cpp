/*
 * Hands the pairings notifier's records to QML and passes QML's writes back to it. A write does
 * not touch the cached list or the objects kept here: they follow the notifier's changed signal,
 * which refreshes the objects, marks the list stale and emits listChanged. A write that fails is
 * told through the result map, returned at once or, for remove, given to the callback.
 */
#include "ui/bridge/shared/pairings_singleton.h"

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

namespace maps = state_maps;

PairingsSingleton::PairingsSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), objects_(this, [&state](const std::string& id) {
          return std::make_unique<PairingRecordObject>(state, QString::fromStdString(id));
      }) {
    connect(&state_.pairings(), &PairingsNotifier::changed, this, [this] {
        for (const std::string& id : objects_.ids()) {
            PairingRecordObject* object = objects_.find(id);
            // The object is refreshed before stored() is asked, so that a pairing removed by this
            // very change is discarded in the same pass.
            object->take();
            if (!object->stored())
                objects_.discard(id);
        }
        // The mark must be set before the signal, because a binding on the list reads it again
        // during the emit and would otherwise get the old content.
        listStale_ = true;
        list_.clear();
        emit listChanged();
    });
}

const std::vector<Pairing>& PairingsSingleton::records() const {
    return state_.pairings().state();
}

PairingRecordObject* PairingsSingleton::of(const QString& id) {
    return storedPairingObject(state_, objects_, id);
}

QVariantList PairingsSingleton::list() const {
    // The cache is mutable so that this const getter can fill it; several changes with no read
    // between them cost one conversion.
    if (listStale_) {
        list_ = maps::toList(state_.pairings().state());
        listStale_ = false;
    }
    return list_;
}

QVariant PairingsSingleton::byId(const QString& id) const {
    const Pairing* pairing = state_.pairings().find(id.toStdString());
    return pairing ? QVariant(maps::toMap(*pairing)) : QVariant();
}

QVariantMap PairingsSingleton::add(const QVariantMap& pairing) {
    return resultOf([&] { state_.pairings().add(maps::pairingFrom(pairing)); });
}

QVariantMap PairingsSingleton::update(const QVariantMap& pairing) {
    return resultOf([&] { state_.pairings().update(maps::pairingFrom(pairing)); });
}

QVariantMap PairingsSingleton::pause(const QString& id) {
    return resultOf([&] { state_.pairings().pause(id.toStdString()); });
}

QVariantMap PairingsSingleton::resume(const QString& id) {
    return resultOf([&] { state_.pairings().resume(id.toStdString()); });
}

QVariantMap PairingsSingleton::setConcurrency(const QString& id, double concurrency) {
    return resultOf([&] {
        // The number is converted inside the lambda, so that an error from the conversion becomes
        // a failed result like one from the notifier.
        state_.pairings().setConcurrency(id.toStdString(),
                                         maps::wholeNumber(QVariant(concurrency), "concurrency"));
    });
}

void PairingsSingleton::remove(const QString& id, const QJSValue& callback) {
    QFuture<void> removal;
    // A removal can fail at once, before there is a future, or later through the future. Both ways
    // emit removeFinished before the callback is handled, and here callBackLater is used because
    // the caller's own call is still running.
    try {
        removal = state_.pairings().remove(id.toStdString());
    } catch (...) {
        emit removeFinished(id, false);
        callBackLater(this, callback, failureResult(std::current_exception()));
        return;
    }
    whenFinished(removal, this, [this, id, callback](QFuture<void> done) {
        const QVariantMap result = resultOf([&] { resultOrCancelled(done); });
        emit removeFinished(id, result.value(QStringLiteral("ok")).toBool());
        callBack(this, callback, result);
    });
}

}  // namespace wendlemark
