#include "ui/bridge/setup/qr_code_item.h"

#include <qrencode.h>

#include <QPainter>
#include <QQuickWindow>
#include <cmath>
#include <memory>

namespace wendlemark {

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    // Sampled, not filtered: where the item's place falls between device
    // pixels (a fractional scale), the modules move whole instead of
    // blurring at their edges.
    setSmooth(false);
    setOpaquePainting(true);
    setFillColor(background_);
    connect(this, &QrCodeItem::textChanged, this, &QrCodeItem::fittingSideChanged);
    connect(this, &QrCodeItem::marginChanged, this, &QrCodeItem::fittingSideChanged);
}

qreal QrCodeItem::fittingSide() const {
    const qreal dpr = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    return std::ceil(kMinModulePixels * moduleCount() / dpr + 2 * margin_ - 1e-9);
}

void QrCodeItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        emit fittingSideChanged();
}

std::optional<QrSymbol> QrCodeItem::encode(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!code)
        return std::nullopt;
    QrSymbol symbol;
    symbol.size = code->width;
    const auto count =
        static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    symbol.modules.resize(count);
    // Bit 0 of each byte is the module's colour; the others say what it is.
    for (std::size_t i = 0; i < count; ++i)
        symbol.modules[i] = (code->data[i] & 1U) != 0;
    return symbol;
}

int QrCodeItem::modulePixels(qreal side, qreal margin, qreal dpr, int modules) {
    if (modules <= 0)
        return 0;
    const qreal inner = (side - 2 * margin) * dpr;
    // A hair of tolerance, so 204 × 1.25 is not taken for 254.99.
    return inner <= 0 ? 0 : static_cast<int>(std::floor(inner / modules + 1e-9));
}

QImage QrCodeItem::render(const QrSymbol* symbol, qreal side, qreal margin, qreal dpr,
                          const QColor& background, const QColor& foreground) {
    const int square = std::max(0, static_cast<int>(std::lround(side * dpr)));
    QImage image(square, square, QImage::Format_RGB32);
    image.fill(background);
    image.setDevicePixelRatio(dpr);
    const int n = symbol ? symbol->size : 0;
    const int m = modulePixels(side, margin, dpr, n);
    if (m <= 0)
        return image;
    const int offset = (square - m * n) / 2;
    const QRgb ink = foreground.rgb();
    for (int y = 0; y < n; ++y) {
        // Each module row is drawn once and copied to its other m − 1 lines.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(offset + y * m));
        for (int x = 0; x < n; ++x) {
            if (!symbol->dark(x, y))
                continue;
            QRgb* at = line + offset + x * m;
            std::fill(at, at + m, ink);
        }
        for (int k = 1; k < m; ++k)
            std::copy(line, line + square,
                      reinterpret_cast<QRgb*>(image.scanLine(offset + y * m + k)));
    }
    return image;
}

void QrCodeItem::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    symbol_ = encode(text_);
    emit textChanged();
    update();
}

void QrCodeItem::setBackground(const QColor& color) {
    if (color == background_)
        return;
    background_ = color;
    setFillColor(color);
    emit colorsChanged();
    update();
}

void QrCodeItem::setForeground(const QColor& color) {
    if (color == foreground_)
        return;
    foreground_ = color;
    emit colorsChanged();
    update();
}

void QrCodeItem::setMargin(qreal margin) {
    if (qFuzzyCompare(margin, margin_))
        return;
    margin_ = margin;
    emit marginChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter) {
    const qreal dpr = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage image =
        render(symbol_ ? &*symbol_ : nullptr, width(), margin_, dpr, background_, foreground_);
    // The painter works in logical pixels; the image's ratio maps it back
    // onto the device pixels one to one.
    painter->drawImage(QPointF(0, 0), image);
}

}  // namespace wendlemark
