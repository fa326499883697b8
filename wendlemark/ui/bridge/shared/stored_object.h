// The objects a singleton hands out per stored record (Pairings.of(id),
// Accounts.of(id)) are a KeyedObjects family of the singleton, as the
// state's own per-pairing cells are: made on first use for a stored record,
// kept with C++ ownership while it is stored, and discarded (deleted from
// the event loop, as bindings may still hold them in this turn) once it is
// removed. This is what such a family adds to KeyedObjects.
#pragma once

#include <QDebug>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <exception>
#include <string>

#include "state/keyed_objects.h"
#include "util/errors.h"

namespace wendlemark {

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

}  // namespace wendlemark
