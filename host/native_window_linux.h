#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

#include "services/platform/native_window.h"

class QWindow;

namespace wendlemark {

// The top-left corner of `size` centred in `area`: (W - w) / 2 on each axis.
QPoint centredIn(const QSize& size, const QRect& area);

// The main window on Linux: an event filter on the host's window turns close
// requests into the listener's close event while close prevention is on.
// Window-manager decorations stay as the system draws them.
class NativeWindowLinux final : public NativeWindow {
public:
    // `window` must outlive this object. `quit` is the application's quit
    // hook, run once the window has closed for good (destroy()); without one,
    // the event loop is ended.
    NativeWindowLinux(QWindow& window, std::function<void()> quit);
    ~NativeWindowLinux() override;
    NativeWindowLinux(const NativeWindowLinux&) = delete;
    NativeWindowLinux& operator=(const NativeWindowLinux&) = delete;

    void setListener(NativeWindowListener* listener) override;
    void setPreventClose(bool prevent) override;
    void restoreNormalState() override;
    void resize(int width, int height) override;
    void centre() override;
    void setMinimumSize(int width, int height) override;
    void show() override;
    void focus() override;
    void hide() override;
    void close() override;
    void destroy() override;

private:
    class CloseFilter;

    QWindow& window_;
    std::function<void()> quit_;
    std::unique_ptr<CloseFilter> filter_;
};

}  // namespace wendlemark
