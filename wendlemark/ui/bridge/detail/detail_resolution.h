// The singleton DetailResolution of the module Wendlemark.State: makes the
// conflict resolution of one detail page over the application's state.
//
//   readonly property QtObject resolution:
//       DetailResolution.create(pairing.id, pairing.localPath, page)
//
// The controller (ConflictResolutionController) belongs to `owner` and goes
// with it. Main thread only; the state must outlive every engine that uses
// the singleton.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "ui/bridge/detail/conflict_resolution_controller.h"
#include "ui/bridge/detail/conflict_row_value.h"

namespace wendlemark {

class AppState;

class DetailResolution : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The object of the state module installed last (installQmlSingletons).
    static DetailResolution* create(QQmlEngine* engine, QJSEngine* js);

    explicit DetailResolution(AppState& state, QObject* parent = nullptr);

    // `localPath`: the pairing's folder as the page was opened with it. Null
    // without an owner.
    Q_INVOKABLE ConflictResolutionController* create(const QString& pairingId,
                                                     const QString& localPath, QObject* owner);

private:
    AppState& state_;
};

}  // namespace wendlemark
