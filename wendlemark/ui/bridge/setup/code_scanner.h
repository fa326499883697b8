// A source of QR codes for the setup-code scanner: a camera or, in tests
// and screenshots, a feed of pictures. Every frame goes through the same
// path: it is read (decodeImage) on the scanner's own thread, frames that
// arrive while one is being read are dropped, and the texts of a frame are
// reported once while they stay in view (again only after they were gone
// for a few frames, or when other texts came).
//
// Main thread only, apart from the reading thread inside.
#pragma once

#include <QtQml/qqml.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QThread;

namespace wendlemark {

class CodeScanner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Scanners come from SetupScan")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(Error error READ error NOTIFY statusChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged)
    // Where the camera's pictures are shown: a QVideoSink (a VideoOutput's
    // videoSink); null for none.
    Q_PROPERTY(QObject* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(int framesRead READ framesRead NOTIFY frameRead)

public:
    enum class Status { Idle, Starting, Scanning, Failed };
    Q_ENUM(Status)
    // Why a scanner failed: the user refused the camera, or anything else
    // (no camera, a camera that would not start). Capitalised for QML.
    enum class Error { NoError, PermissionDenied, Other };
    Q_ENUM(Error)

    explicit CodeScanner(QObject* parent = nullptr);
    // Waits for a frame being read.
    ~CodeScanner() override;

    Status status() const { return status_; }
    Error error() const { return error_; }
    QString errorString() const { return errorString_; }
    QObject* videoSink() const { return videoSink_; }
    void setVideoSink(QObject* sink);

    Q_INVOKABLE virtual void start() = 0;
    Q_INVOKABLE virtual void stop() = 0;

    // Frames read so far and frames dropped because one was being read.
    int framesRead() const { return framesRead_; }
    int framesDropped() const { return framesDropped_; }

signals:
    // The texts of the QR codes of one frame, in their order.
    void captured(const QStringList& texts);
    void statusChanged();
    void videoSinkChanged();
    // A frame was read (whether or not it held a code); for tests.
    void frameRead();

protected:
    void setStatus(Status status);
    void fail(Error error, const QString& message);
    // Reads the picture that `makeImage` gives, on the reading thread;
    // dropped when a frame is still being read.
    void submit(std::function<QImage()> makeImage);
    // Whether a frame is being read (the next one would be dropped).
    bool isReading() const { return reading_; }
    // A frame dropped before it was handed over.
    void dropped() { ++framesDropped_; }
    virtual void videoSinkSet() {}

private:
    void finished(const QStringList& texts);

    Status status_ = Status::Idle;
    Error error_ = Error::NoError;
    QString errorString_;
    QPointer<QObject> videoSink_;
    std::unique_ptr<QThread> thread_;
    QObject* reader_ = nullptr;  // lives on thread_
    bool reading_ = false;
    QStringList shown_;
    int framesWithout_ = 0;
    int framesRead_ = 0;
    int framesDropped_ = 0;
};

}  // namespace wendlemark
