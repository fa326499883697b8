// A CodeScanner fed with pictures instead of a camera, for tests and
// screenshots: each picture goes through the scanner's reading path like a
// camera frame. Pictures are taken only while the scanner runs.
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QImage>
#include <QString>

#include "ui/bridge/setup/code_scanner.h"

namespace wendlemark {

// The base is named in full: Qt 6.4's QML type registrar finds it only so.
class ImageFeedScanner : public wendlemark::CodeScanner {
    Q_OBJECT
    QML_ELEMENT

public:
    using CodeScanner::CodeScanner;

    void start() override;
    void stop() override;

    // A camera frame of 1280 x 720.
    Q_INVOKABLE void show(const QImage& frame);
    // A frame showing `text` as a QR code, dark on light or light on dark.
    Q_INVOKABLE void showCode(const QString& text, bool lightOnDark = false);
    // A frame without a code.
    Q_INVOKABLE void showNothing();
    // Fails as a camera would: "permissionDenied" or anything else (other).
    Q_INVOKABLE void failWith(const QString& error, const QString& message);

    // `text` as a QR code in the middle of a grey 1280 x 720 frame.
    static QImage codeFrame(const QString& text, bool lightOnDark);
};

}  // namespace wendlemark
