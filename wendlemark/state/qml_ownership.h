#pragma once

#include <QObject>

namespace wendlemark {

// Marks an object that C++ keeps as never to be deleted by QML's garbage
// collector, and answers it: objects handed to QML through a method call
// would otherwise belong to the JavaScript engine.
QObject* keepCppOwned(QObject* object);

}  // namespace wendlemark
