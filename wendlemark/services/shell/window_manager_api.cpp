#include "services/shell/window_manager_api.h"

#include <utility>

namespace wendlemark {

WindowManagerApi::WindowManagerApi(NativeWindow& window) : window_(window) {}

WindowManagerApi::~WindowManagerApi() {
    window_.setListener(nullptr);
}

void WindowManagerApi::start(std::function<void()> onClose) {
    onClose_ = std::move(onClose);
    window_.setListener(this);
    window_.setPreventClose(true);
    // No hidden title bar: the window keeps the system's own title bar and
    // buttons, and its content does not extend under them.
    window_.restoreNormalState();
    window_.resize(kWidth, kHeight);
    window_.centre();
    window_.setMinimumSize(kMinimumWidth, kMinimumHeight);
    window_.show();
    window_.focus();
}

void WindowManagerApi::show() {
    window_.show();
}

void WindowManagerApi::focus() {
    window_.focus();
}

void WindowManagerApi::hide() {
    window_.hide();
}

void WindowManagerApi::close() {
    window_.close();
}

void WindowManagerApi::destroy() {
    window_.destroy();
}

void WindowManagerApi::onWindowClose() {
    if (onClose_)
        onClose_();
}

}  // namespace wendlemark
