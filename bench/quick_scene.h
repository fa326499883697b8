// A QML scene in a window of its own for the Qt Quick benchmarks, and the
// time from a change to the frame that shows it.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

namespace wendlemark::bench {

struct QuickScene {
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// Creates `qml` (a document whose root is an Item) in the scene's window,
// sized width × height, and shows it. throw std::runtime_error
inline void loadScene(QQmlEngine& engine, QuickScene& scene, const char* qml, int width,
                      int height) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/scene.qml")));
    if (component.isError())
        throw std::runtime_error(component.errorString().toStdString());
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (item == nullptr)
        throw std::runtime_error(component.errorString().toStdString());
    scene.root.reset(item);
    // Sized before the scene enters it, as the program's window is before
    // its content arrives: an unsized window reads as a narrow one, and the
    // layouts that follow the window's width would be made twice more.
    scene.window.resize(width, height);
    item->setParentItem(scene.window.contentItem());
    scene.window.show();
}

// Seconds from `change` to the end of the frame that shows it.
inline double frameAfter(QQuickWindow& window, const std::function<void()>& change) {
    QEventLoop loop;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop,
                                             &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    change();
    window.requestUpdate();
    loop.exec();
    QObject::disconnect(connection);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace wendlemark::bench
