#pragma once

#include <functional>

#include "services/platform/native_window.h"

namespace wendlemark {

// The desktop shell's adapter for the main window: the fixed set-up and the
// close event. Main thread only; every call may throw what the platform
// throws.
class WindowManagerApi : private NativeWindowListener {
public:
    static constexpr int kWidth = 1080;
    static constexpr int kHeight = 700;
    static constexpr int kMinimumWidth = 860;
    static constexpr int kMinimumHeight = 560;

    // `window` must outlive the adapter.
    explicit WindowManagerApi(NativeWindow& window);
    ~WindowManagerApi() override;
    WindowManagerApi(const WindowManagerApi&) = delete;
    WindowManagerApi& operator=(const WindowManagerApi&) = delete;

    // Registers for the close event with close prevention on, so that every
    // request to close the window calls `onClose` instead; applies the fixed
    // set-up (normal state, 1080 x 700, centred, minimum 860 x 560); then
    // asks the window to show itself and take the focus without waiting for
    // either.
    void start(std::function<void()> onClose);

    void show();
    void focus();
    void hide();
    // A close request, which comes back as the close event.
    void close();
    // Closes the window for good; the application ends.
    void destroy();

private:
    void onWindowClose() override;

    NativeWindow& window_;
    std::function<void()> onClose_;
};

}  // namespace wendlemark
