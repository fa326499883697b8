// The device's camera as a CodeScanner, through Qt Multimedia: the
// back-facing camera first (any other when there is none), its frames
// shown in the video sink and read in grey (the luma plane where the frame
// has one). Qt 6.4 has no camera permission API, so on Linux every failure
// is Error::Other.
//
// Built as a library of its own (libwendlemark_camera.so), loaded by
// SetupScan::createCameraScanner, so that Qt Multimedia is loaded only when
// a scanner page opens.
#pragma once

#include <QCamera>
#include <QMediaCaptureSession>
#include <QPointer>
#include <QVideoSink>
#include <memory>

#include "ui/bridge/setup/code_scanner.h"

namespace wendlemark {

class QtCameraScanner : public CodeScanner {
    Q_OBJECT

public:
    explicit QtCameraScanner(QObject* parent = nullptr);
    ~QtCameraScanner() override;

    void start() override;
    void stop() override;

protected:
    void videoSinkSet() override;

private:
    void connectSink();
    void frameArrived(const QVideoFrame& frame);

    std::unique_ptr<QCamera> camera_;
    // Made with the camera: without one, the media back end is never started.
    std::unique_ptr<QMediaCaptureSession> session_;
    QVideoSink ownSink_;
    QPointer<QVideoSink> sink_;
    QMetaObject::Connection frames_;
    QMetaObject::Connection sinkGone_;
};

}  // namespace wendlemark
