/*
 * Looks at the window that shows an item: one function waits for a new frame, others grab the
 * window's image and read a colour or codes from it. Without an item or a window each returns a
 * fallback (false, empty or 1.0).
 */
#include "ui/harness/fixture_frames.h"

#include <QColor>
#include <QDebug>
#include <QEventLoop>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "ui/harness/plain_code_reader.h"

namespace wendlemark::fixture_frames {

bool waitForFrame(QQuickItem* item, int timeoutMs) {
    if (item == nullptr || item->window() == nullptr)
        return false;
    QQuickWindow* window = item->window();
    QEventLoop loop;
    bool drawn = false;
    // With the loop as context, the lambda runs in the loop's thread even when a render thread
    // emits the signal, and the connection ends with the loop. It is made before update() so that
    // the requested frame can't be missed.
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    return drawn;
}

QString pixel(QQuickItem* item, int x, int y) {
    if (item == nullptr || item->window() == nullptr) {
        qWarning() << "No window to read a pixel from";
        return {};
    }
    const QImage image = item->window()->grabWindow();
    const QPointF at = item->mapToScene(QPointF(x, y));
    const qreal ratio = image.devicePixelRatio();
    // The grabbed image counts device pixels, the scene logical ones: at a ratio of 2, scene point
    // (10, 5) is read at (20, 10).
    const QPoint point(static_cast<int>(at.x() * ratio), static_cast<int>(at.y() * ratio));
    if (!image.rect().contains(point)) {
        qWarning() << "Pixel" << x << y << "lies outside the window";
        return {};
    }
    return QColor(image.pixel(point)).name();
}

QStringList readCodes(QQuickItem* item) {
    if (item == nullptr || item->window() == nullptr) {
        qWarning() << "No window to read codes from";
        return {};
    }
    return readCodesAsDrawn(item->window()->grabWindow());
}

double devicePixelRatio(QQuickItem* item) {
    return item != nullptr && item->window() != nullptr
               ? item->window()->effectiveDevicePixelRatio()
               : 1.0;
}

}  // namespace wendlemark::fixture_frames
