// The objects a singleton hands out per pairing (Status.of(id) and the
// like) are a KeyedObjects family of the singleton, as the state's own
// per-pairing cells are: made on first use for a stored pairing, kept with
// C++ ownership while the pairing is stored, and discarded (deleted from the
// event loop, as bindings may still hold them in this turn) once it is
// removed. These functions are what such a family adds to KeyedObjects
// (storedObject also serves the per-account objects of Accounts.of).
#pragma once

#include <QDebug>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <exception>
#include <string>

#include "state/app_state.h"
#include "state/keyed_objects.h"
#include "util/errors.h"

namespace wendlemark {

// Discards the objects of pairings that are no longer stored, at every
// change of the pairing list, for as long as `owner` lives.
template <typename T>
void discardRemovedPairings(QObject* owner, AppState& state, KeyedObjects<T>& family) {
    QObject::connect(&state.pairings(), &PairingsNotifier::changed, owner, [&state, &family] {
        for (const std::string& id : family.ids()) {
            if (state.pairings().find(id) == nullptr)
                family.discard(id);
        }
    });
}

// The object of a stored record (`stored` tells whether a record has the
// id), made when there is none yet; null for an id no stored record has, and
// (logged) when making it failed.
template <typename T, typename Stored>
T* storedObject(KeyedObjects<T>& family, const std::string& id, Stored stored) {
    if (T* existing = family.find(id))
        return existing;
    if (!stored(id))
        return nullptr;
    try {
        T& made = family.get(id);  // throw what the factory throws
        QQmlEngine::setObjectOwnership(&made, QQmlEngine::CppOwnership);
        return &made;
    } catch (...) {
        qWarning().noquote() << "The records of" << QString::fromStdString(id) << "cannot be read:"
                             << QString::fromStdString(errorText(std::current_exception()));
        return nullptr;
    }
}

// The object of a stored pairing, as storedObject.
template <typename T>
T* storedPairingObject(AppState& state, KeyedObjects<T>& family, const QString& pairingId) {
    return storedObject(family, pairingId.toStdString(), [&state](const std::string& id) {
        return state.pairings().find(id) != nullptr;
    });
}

}  // namespace wendlemark
