#include "ui/bridge/detail_resolution.h"

#include <QPointer>
#include <QQmlEngine>

#include "state/app_state.h"
#include "state/conflict_resolution_controller.h"

namespace wendlemark {

namespace {
QPointer<DetailResolution>& registeredResolution() {
    static QPointer<DetailResolution> instance;
    return instance;
}
}  // namespace

DetailResolution::DetailResolution(AppState& state, QObject* parent)
    : QObject(parent), state_(state) {}

void DetailResolution::registerQmlSingleton(AppState& state) {
    // Not a child of the state: the engines that hold it as their singleton
    // outlive the state, and a QObject's parent would delete it under them.
    // The next start's registration replaces it.
    delete registeredResolution();
    registeredResolution() = new DetailResolution(state, nullptr);
}

DetailResolution* DetailResolution::create(QQmlEngine*, QJSEngine*) {
    DetailResolution* instance = registeredResolution();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

ConflictResolutionController* DetailResolution::create(const QString& pairingId,
                                                       const QString& localPath, QObject* owner) {
    if (owner == nullptr)
        return nullptr;
    auto* controller = new ConflictResolutionController(state_, pairingId.toStdString(),
                                                        localPath.toStdString(), owner);
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

}  // namespace wendlemark
