/*
 * Builds a page's resolution controller as a child of the page's object.
 */
#include "ui/bridge/detail/detail_resolution.h"

#include <QQmlEngine>

#include "state/app_state.h"
#include "ui/bridge/detail/conflict_resolution_controller.h"

namespace wendlemark {

DetailResolution::DetailResolution(AppState& state, QObject* parent)
    : QObject(parent), state_(state) {}

ConflictResolutionController* DetailResolution::create(const QString& pairingId,
                                                       const QString& localPath, QObject* owner) {
    // Without a parent nothing would delete the controller, as the QML engine is told below not
    // to.
    if (owner == nullptr)
        return nullptr;
    auto* controller = new ConflictResolutionController(state_, pairingId.toStdString(),
                                                        localPath.toStdString(), owner);
    // Keeps QML's garbage collector away from an object its parent deletes.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

}  // namespace wendlemark
