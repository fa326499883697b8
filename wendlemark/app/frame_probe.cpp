/*
 * Logs the input events and swapped frames of one window through a debug logging category, using
 * an event filter and a signal connection that are both tied to the window's lifetime.
 */
#include "app/frame_probe.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QObject>
#include <QQuickWindow>

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcFrames, "wendlemark.frames", QtInfoMsg)

class InputLogger : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
                qCDebug(lcFrames) << "input" << event->type();
                break;
            default:
                break;
        }
        // The base filter returns false, so the event still goes on to the window.
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void installFrameProbe(QQuickWindow& window) {
    // Checked once, at the call: switching the category on later installs nothing.
    if (!lcFrames().isDebugEnabled())
        return;
    // The window is the filter's parent and deletes it.
    window.installEventFilter(new InputLogger(&window));
    // Direct: logged where the frame is swapped, whichever thread renders.
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [] { qCDebug(lcFrames) << "frame"; },
        Qt::DirectConnection);
}

}  // namespace wendlemark
