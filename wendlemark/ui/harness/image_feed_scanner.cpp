/*
 * Stands in for a camera by submitting drawn or given pictures to the scanner base class. show is
 * the single way in: showCode and showNothing build a frame and hand it over, and it is dropped
 * unless start has put the scanner into scanning. A failure sticks, since neither start nor stop
 * leaves the failed status.
 */
#include "ui/harness/image_feed_scanner.h"

#include <qrencode.h>

#include <QColor>
#include <QPainter>
#include <memory>

namespace wendlemark {

void ImageFeedScanner::start() {
    if (status() != Status::failed)
        setStatus(Status::scanning);
}

void ImageFeedScanner::stop() {
    if (status() != Status::failed)
        setStatus(Status::idle);
}

void ImageFeedScanner::show(const QImage& frame) {
    if (status() != Status::scanning)
        return;
    submit([frame] { return frame; });
}

void ImageFeedScanner::showCode(const QString& text, bool lightOnDark) {
    show(codeFrame(text, lightOnDark));
}

void ImageFeedScanner::showNothing() {
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(0x6E, 0x6E, 0x73));
    show(frame);
}

void ImageFeedScanner::failWith(const QString& error, const QString& message) {
    fail(error == QLatin1String("permissionDenied") ? Error::permissionDenied : Error::other,
         message);
}

QImage ImageFeedScanner::codeFrame(const QString& text, bool lightOnDark) {
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(0x6E, 0x6E, 0x73));
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits. It reads up to the first zero
    // byte and returns null when it cannot encode, in which case the frame stays plain grey.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!code)
        return frame;
    const int n = code->width;
    // Whole pixels a module, the symbol and its quiet zone within 680.
    const int scale = std::max(1, 680 / (n + 8));
    const int side = (n + 8) * scale;
    const QPoint origin((frame.width() - side) / 2, (frame.height() - side) / 2);
    const QColor dark(0x1C, 0x1C, 0x1E);
    const QColor light(0xF5, 0xF5, 0xF7);
    QPainter painter(&frame);
    painter.fillRect(QRect(origin, QSize(side, side)), lightOnDark ? dark : light);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The lowest bit of each byte tells whether the module is dark; the other bits carry
            // the library's own notes.
            if (code->data[y * n + x] & 1) {
                painter.fillRect(origin.x() + (x + 4) * scale, origin.y() + (y + 4) * scale, scale,
                                 scale, lightOnDark ? light : dark);
            }
        }
    }
    return frame;
}

}  // namespace wendlemark
