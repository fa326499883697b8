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

#include "state/conflict_resolution_controller.h"
#include "state/conflict_row_value.h"

namespace wendlemark {

class AppState;

// The state's ConflictResolutionController in this module: QML names its
// enumerations; only DetailResolution.create makes one.
struct ConflictResolutionControllerForeign {
    Q_GADGET
    QML_FOREIGN(wendlemark::ConflictResolutionController)
    QML_NAMED_ELEMENT(ConflictResolutionController)
    QML_UNCREATABLE("Made by DetailResolution.create")
};

// The state's ConflictRowValue in this module: one open conflict as the
// detail page shows it and hands it to its controller.
struct ConflictRowValueForeign {
    Q_GADGET
    QML_FOREIGN(wendlemark::ConflictRowValue)
    QML_VALUE_TYPE(conflictRow)
};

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
