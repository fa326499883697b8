#include "ui/camera/qt_camera_scanner.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>

namespace wendlemark {
namespace {

// A copy of the frame's picture that owns its pixels: the luma plane (in
// grey) of the planar YUV formats, the pixels of the formats a QImage has,
// Qt's conversion otherwise. Taken on the main thread, where the frame is
// also drawn: a mapped frame is not to be shared between threads.
QImage pictureOf(QVideoFrame frame) {
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    const bool lumaFirst =
        format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21 ||
        format == QVideoFrameFormat::Format_YUV420P ||
        format == QVideoFrameFormat::Format_YUV422P || format == QVideoFrameFormat::Format_YV12 ||
        format == QVideoFrameFormat::Format_Y8;
    const QImage::Format imageFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    if (!lumaFirst && imageFormat == QImage::Format_Invalid)
        return frame.toImage();
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    QImage picture;
    if (lumaFirst) {
        picture = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0),
                         QImage::Format_Grayscale8)
                      .copy();
    } else {
        picture =
            QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), imageFormat)
                .copy();
    }
    frame.unmap();
    return picture;
}

QCameraDevice chooseCamera() {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice& camera : cameras) {
        if (camera.position() == QCameraDevice::BackFace)
            return camera;
    }
    return cameras.isEmpty() ? QCameraDevice() : QMediaDevices::defaultVideoInput();
}

}  // namespace

QtCameraScanner::QtCameraScanner(QObject* parent) : CodeScanner(parent) {
    connectSink();
}

QtCameraScanner::~QtCameraScanner() {
    disconnect(frames_);
    disconnect(sinkGone_);
    if (camera_)
        camera_->stop();
    // The session lets go of the camera before the camera goes.
    session_.reset();
}

void QtCameraScanner::start() {
    if (status() == Status::Failed || status() == Status::Scanning)
        return;
    if (!camera_) {
        const QCameraDevice device = chooseCamera();
        if (device.isNull()) {
            fail(Error::Other, QStringLiteral("No camera detected"));
            return;
        }
        camera_ = std::make_unique<QCamera>(device);
        connect(camera_.get(), &QCamera::errorOccurred, this,
                [this](QCamera::Error, const QString& message) {
                    fail(Error::Other, message.isEmpty()
                                           ? QStringLiteral("The camera failed to start")
                                           : message);
                });
        connect(camera_.get(), &QCamera::activeChanged, this, [this](bool active) {
            if (active && status() != Status::Failed)
                setStatus(Status::Scanning);
        });
        session_ = std::make_unique<QMediaCaptureSession>();
        session_->setCamera(camera_.get());
        session_->setVideoSink(sink_);
    }
    setStatus(Status::Starting);
    camera_->start();
}

void QtCameraScanner::stop() {
    if (camera_)
        camera_->stop();
    if (status() != Status::Failed)
        setStatus(Status::Idle);
}

void QtCameraScanner::videoSinkSet() {
    connectSink();
}

void QtCameraScanner::connectSink() {
    disconnect(frames_);
    disconnect(sinkGone_);
    auto* shown = qobject_cast<QVideoSink*>(videoSink());
    // A view that goes first leaves the frames to the scanner's own sink.
    if (shown)
        sinkGone_ = connect(shown, &QObject::destroyed, this, [this] { connectSink(); });
    sink_ = shown ? shown : &ownSink_;
    if (session_)
        session_->setVideoSink(sink_);
    frames_ = connect(sink_, &QVideoSink::videoFrameChanged, this, &QtCameraScanner::frameArrived);
}

void QtCameraScanner::frameArrived(const QVideoFrame& frame) {
    if (!frame.isValid())
        return;
    if (isReading()) {
        dropped();
        return;
    }
    submit([picture = pictureOf(frame)] { return picture; });
}

}  // namespace wendlemark

// The entry SetupScan::createCameraScanner looks up.
extern "C" Q_DECL_EXPORT wendlemark::CodeScanner* wendlemarkCreateCameraScanner(QObject* parent) {
    return new wendlemark::QtCameraScanner(parent);
}
