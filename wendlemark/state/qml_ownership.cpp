/*
 * Sets C++ ownership before returning the pointer; null passes straight through.
 */
#include "state/qml_ownership.h"

#include <QQmlEngine>

namespace wendlemark {

QObject* keepCppOwned(QObject* object) {
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

}  // namespace wendlemark
