// The objects a singleton hands out per pairing (Status.of(id) and the
// like): made on first use for a stored pairing, kept with C++ ownership
// while the pairing is stored, dropped (deleted from the event loop, as
// bindings may still hold them in this turn) once it is removed.
#pragma once

#include <QDebug>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <string>

#include "state/app_state.h"
#include "util/errors.h"

namespace wendlemark {

template <typename T>
class PerPairingObjects {
public:
    // `make` may throw; `owner` becomes each object's parent.
    PerPairingObjects(QObject* owner, AppState& state, std::function<T*(const QString&)> make)
        : owner_(owner), state_(state), make_(std::move(make)) {
        QObject::connect(&state_.pairings(), &PairingsNotifier::changed, owner_,
                         [this] { dropRemoved(); });
    }

    // Null (and logged when making it failed) for an id no stored pairing
    // has.
    T* of(const QString& pairingId) {
        const std::string id = pairingId.toStdString();
        if (const auto it = objects_.find(id); it != objects_.end())
            return it->second;
        if (state_.pairings().find(id) == nullptr)
            return nullptr;
        T* object = nullptr;
        try {
            object = make_(pairingId);
        } catch (...) {
            qWarning().noquote() << "The records of a pairing cannot be read:"
                                 << QString::fromStdString(errorText(std::current_exception()));
            return nullptr;
        }
        object->setParent(owner_);
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        objects_.emplace(id, object);
        return object;
    }

    const std::map<std::string, T*>& objects() const { return objects_; }

private:
    void dropRemoved() {
        for (auto it = objects_.begin(); it != objects_.end();) {
            if (state_.pairings().find(it->first) == nullptr) {
                it->second->deleteLater();
                it = objects_.erase(it);
            } else {
                ++it;
            }
        }
    }

    QObject* owner_;
    AppState& state_;
    std::function<T*(const QString&)> make_;
    std::map<std::string, T*> objects_;
};

}  // namespace wendlemark
