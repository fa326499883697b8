/*
 * Decodes frames one at a time on a worker thread and reports their texts on the scanner's own
 * thread. submit marks a frame as being read and posts the work to reader_, whose thread runs it;
 * finished comes back as a queued call, lifts the mark and compares the texts with those last
 * shown. The mark and the counters stay on one thread, so they need no lock.
 */
#include "ui/bridge/setup/code_scanner.h"

#include <QLoggingCategory>
#include <QThread>

#include "ui/bridge/setup/decode_image.h"

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcScanner, "wendlemark.scanner")

// Frames in a row without a code before the texts shown count as gone: a
// camera misses a code now and then in a blurred frame.
constexpr int kFramesUntilGone = 3;

}  // namespace

CodeScanner::CodeScanner(QObject* parent)
    : QObject(parent), thread_(std::make_unique<QThread>()), reader_(new QObject) {
    thread_->setObjectName(QStringLiteral("wendlemark-scanner"));
    reader_->moveToThread(thread_.get());
    connect(thread_.get(), &QThread::finished, reader_, &QObject::deleteLater);
    thread_->start();
}

CodeScanner::~CodeScanner() {
    // quit takes effect once the frame in hand is done; the wait keeps `this` valid for that work.
    thread_->quit();
    thread_->wait();
}

void CodeScanner::setVideoSink(QObject* sink) {
    if (sink == videoSink_)
        return;
    videoSink_ = sink;
    videoSinkSet();
    emit videoSinkChanged();
}

void CodeScanner::setStatus(Status status) {
    if (status == status_)
        return;
    status_ = status;
    emit statusChanged();
}

void CodeScanner::fail(Error error, const QString& message) {
    qCInfo(lcScanner).noquote() << "The scanner failed:" << message;
    error_ = error;
    errorString_ = message;
    status_ = Status::Failed;
    emit statusChanged();
}

void CodeScanner::submit(std::function<QImage()> makeImage) {
    if (reading_) {
        ++framesDropped_;
        return;
    }
    reading_ = true;
    QMetaObject::invokeMethod(
        reader_,
        [this, makeImage = std::move(makeImage)] {
            QStringList texts;
            // A throw leaves texts empty but still leads to finished; otherwise reading_ would
            // stay true and every later frame would be dropped.
            try {
                texts = decodeImage(makeImage());
            } catch (const std::exception& e) {
                qCWarning(lcScanner) << "A frame could not be read:" << e.what();
            }
            // Dropped by Qt when the scanner is gone meanwhile.
            QMetaObject::invokeMethod(
                this, [this, texts] { finished(texts); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void CodeScanner::finished(const QStringList& texts) {
    reading_ = false;
    ++framesRead_;
    if (texts.isEmpty()) {
        // One text, two empty frames and the same text again emit nothing new; after three empty
        // frames it is captured again.
        if (++framesWithout_ >= kFramesUntilGone)
            shown_.clear();
    } else {
        framesWithout_ = 0;
        if (texts != shown_) {
            shown_ = texts;
            emit captured(texts);
        }
    }
    emit frameRead();
}

}  // namespace wendlemark
