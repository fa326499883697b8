#include "ui/kit/tinted_image_provider.h"

#include <QColor>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace wendlemark {

TintedImageProvider::TintedImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage TintedImageProvider::requestImage(const QString& id, QSize* size,
                                         const QSize& requestedSize) {
    const qsizetype slash = id.lastIndexOf(u'/');
    if (slash <= 0)
        return {};
    const QString asset = id.left(slash);
    const QColor color(u'#' + id.mid(slash + 1));
    // Asset names come from our own QML; still, nothing outside the assets.
    if (!color.isValid() || asset.contains(u"..") || asset.startsWith(u'/'))
        return {};
    // Read in the format its name gives. Left to find the format itself, the
    // reader would first ask every image plugin (loading each, with the
    // libraries behind them) whether it reads it, on the first image of the
    // process: the launch screen's logo.
    QImageReader reader(QStringLiteral(":/assets/") + asset,
                        QFileInfo(asset).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage source = reader.read();
    if (source.isNull())
        return {};
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        source = source.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    painter.end();
    if (size != nullptr)
        *size = out.size();
    return out;
}

}  // namespace wendlemark
