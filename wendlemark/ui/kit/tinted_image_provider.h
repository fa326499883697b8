// image://tinted/<asset>/<rrggbb>: an image of the application's assets
// (":/assets/<asset>") with its shape filled in one colour. The offscreen
// renderer draws no shader effects, so tinting is done on the image itself.
#pragma once

#include <QQuickImageProvider>

namespace wendlemark {

class TintedImageProvider : public QQuickImageProvider {
public:
    TintedImageProvider();

    // An unknown asset or colour gives a null image (QML reports it).
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace wendlemark
