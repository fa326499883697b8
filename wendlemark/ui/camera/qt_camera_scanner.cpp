/*
 * Runs a camera into a video sink and hands each valid frame to submit() as a function that makes
 * the grey image later. start() builds the camera and the capture session once and reuses them
 * after stop(). connectSink() decides which sink feeds frameArrived() and may run before or after
 * the session exists. Once the status is failed, start() does nothing.
 */
#include "ui/camera/qt_camera_scanner.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <cstring>

namespace wendlemark {
namespace {

// The frame in grey: the luma plane of the planar YUV formats, copied; any
// other format converted by Qt.
QImage greyOf(QVideoFrame frame) {
    switch (frame.pixelFormat()) {
        case QVideoFrameFormat::Format_NV12:
        case QVideoFrameFormat::Format_NV21:
        case QVideoFrameFormat::Format_YUV420P:
        case QVideoFrameFormat::Format_YUV422P:
        case QVideoFrameFormat::Format_YV12:
        case QVideoFrameFormat::Format_Y8: {
            if (!frame.map(QVideoFrame::ReadOnly))
                return {};
            QImage grey(frame.width(), frame.height(), QImage::Format_Grayscale8);
            const int stride = frame.bytesPerLine(0);
            // Rows are copied one by one because the two strides can differ: with a width of 1270
            // and a frame stride of 1280, row 2 is read from byte 2560, while the image pads its
            // own rows to 1272.
            for (int y = 0; y < frame.height(); ++y) {
                std::memcpy(grey.scanLine(y), frame.bits(0) + static_cast<qsizetype>(y) * stride,
                            static_cast<std::size_t>(frame.width()));
            }
            frame.unmap();
            return grey;
        }
        default:
            return frame.toImage();
    }
}

QCameraDevice chooseCamera() {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice& camera : cameras) {
        if (camera.position() == QCameraDevice::BackFace)
            return camera;
    }
    // With no back-facing camera the system's default is taken; with no camera at all the device
    // is null, which start() reports as an error.
    return cameras.isEmpty() ? QCameraDevice() : QMediaDevices::defaultVideoInput();
}

}  // namespace

QtCameraScanner::QtCameraScanner(QObject* parent) : CodeScanner(parent) {
    connectSink();
}

// Resetting the session here also ends it before ownSink_, which as a later member would otherwise
// be destroyed first.
QtCameraScanner::~QtCameraScanner() {
    disconnect(frames_);
    if (camera_)
        camera_->stop();
    // The session lets go of the camera before the camera goes.
    session_.reset();
}

void QtCameraScanner::start() {
    if (status() == Status::failed || status() == Status::scanning)
        return;
    if (!camera_) {
        const QCameraDevice device = chooseCamera();
        if (device.isNull()) {
            fail(Error::other, QStringLiteral("No camera detected"));
            return;
        }
        camera_ = std::make_unique<QCamera>(device);
        connect(camera_.get(), &QCamera::errorOccurred, this,
                [this](QCamera::Error, const QString& message) {
                    fail(Error::other, message.isEmpty()
                                           ? QStringLiteral("The camera failed to start")
                                           : message);
                });
        connect(camera_.get(), &QCamera::activeChanged, this, [this](bool active) {
            if (active && status() != Status::failed)
                setStatus(Status::scanning);
        });
        session_ = std::make_unique<QMediaCaptureSession>();
        session_->setCamera(camera_.get());
        session_->setVideoSink(sink_);
    }
    // Set before the camera starts, as it may become active within that call, and the status would
    // then fall back from scanning to starting.
    setStatus(Status::starting);
    camera_->start();
}

void QtCameraScanner::stop() {
    if (camera_)
        camera_->stop();
    // A failed status is kept, so that stopping does not hide the error.
    if (status() != Status::failed)
        setStatus(Status::idle);
}

void QtCameraScanner::videoSinkSet() {
    connectSink();
}

void QtCameraScanner::connectSink() {
    // The old sink is disconnected first, or its frames would be read as well. Without a
    // QVideoSink from outside, ownSink_ takes the frames, so scanning works with no picture shown.
    disconnect(frames_);
    auto* shown = qobject_cast<QVideoSink*>(videoSink());
    sink_ = shown ? shown : &ownSink_;
    if (session_)
        session_->setVideoSink(sink_);
    frames_ = connect(sink_, &QVideoSink::videoFrameChanged, this, &QtCameraScanner::frameArrived);
}

void QtCameraScanner::frameArrived(const QVideoFrame& frame) {
    if (!frame.isValid())
        return;
    // The frame is shared, not copied; it is mapped on the reading thread.
    submit([frame] { return greyOf(frame); });
}

}  // namespace wendlemark

// The entry SetupScan::createCameraScanner looks up.
extern "C" Q_DECL_EXPORT wendlemark::CodeScanner* wendlemarkCreateCameraScanner(QObject* parent) {
    return new wendlemark::QtCameraScanner(parent);
}
