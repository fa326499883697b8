#include "native_window_linux.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QScreen>
#include <QWindow>
#include <exception>
#include <utility>

#include "services/shell/shell_log.h"
#include "util/errors.h"

namespace wendlemark {

// Lets a close request through only while closing for good; otherwise it
// stays unanswered and the listener hears of it from the event loop, so
// that no reaction runs inside the platform's close handling.
class NativeWindowLinux::CloseFilter final : public QObject {
public:
    NativeWindowListener* listener = nullptr;
    bool preventClose = false;
    bool closingForGood = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || !preventClose || closingForGood)
            return QObject::eventFilter(watched, event);
        event->ignore();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (listener != nullptr)
                    logFailures(lcShell, "Handling a close request",
                                [this] { listener->onWindowClose(); });
            },
            Qt::QueuedConnection);
        return true;
    }
};

QPoint centredIn(const QSize& size, const QRect& area) {
    // Not QRect::center(), which lies half a pixel up and left of the middle.
    return QPoint(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
}

NativeWindowLinux::NativeWindowLinux(QWindow& window, std::function<void()> quit)
    : window_(window), quit_(std::move(quit)), filter_(std::make_unique<CloseFilter>()) {
    window_.installEventFilter(filter_.get());
}

NativeWindowLinux::~NativeWindowLinux() {
    window_.removeEventFilter(filter_.get());
}

void NativeWindowLinux::setListener(NativeWindowListener* listener) {
    filter_->listener = listener;
}

void NativeWindowLinux::setPreventClose(bool prevent) {
    filter_->preventClose = prevent;
}

void NativeWindowLinux::restoreNormalState() {
    window_.setWindowStates(Qt::WindowNoState);
}

void NativeWindowLinux::resize(int width, int height) {
    window_.resize(width, height);
}

void NativeWindowLinux::centre() {
    QScreen* screen = window_.screen();
    if (screen == nullptr)
        throw StateError("The window has no screen to be centred on");
    window_.setPosition(centredIn(window_.size(), screen->availableGeometry()));
}

void NativeWindowLinux::setMinimumSize(int width, int height) {
    window_.setMinimumSize(QSize(width, height));
}

void NativeWindowLinux::show() {
    // setVisible keeps a maximised window maximised, where show() would not.
    if (window_.windowStates() & Qt::WindowMinimized)
        window_.setWindowStates(window_.windowStates() & ~Qt::WindowMinimized);
    window_.setVisible(true);
}

void NativeWindowLinux::focus() {
    window_.raise();
    window_.requestActivate();
}

void NativeWindowLinux::hide() {
    window_.hide();
}

void NativeWindowLinux::close() {
    window_.close();
}

void NativeWindowLinux::destroy() {
    filter_->closingForGood = true;
    window_.close();
    qCInfo(lcShell) << "Main window closed; quitting";
    if (quit_)
        quit_();
    else
        QCoreApplication::quit();
}

}  // namespace wendlemark
