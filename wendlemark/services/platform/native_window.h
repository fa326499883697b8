// The main window as the platform's window-control component offers it. The
// host implements it over its real window and hands it to the application;
// the desktop shell drives it only through WindowManagerApi.
#pragma once

namespace wendlemark {

// Told when the user asks to close the window while close prevention is on.
class NativeWindowListener {
public:
    virtual ~NativeWindowListener() = default;
    virtual void onWindowClose() = 0;
};

// Main thread only. Every call takes effect before it returns, except that
// showing and focusing may complete on the screen later; any call may throw
// when the platform refuses it.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    // The one listener (none to unregister). It must outlive its
    // registration.
    virtual void setListener(NativeWindowListener* listener) = 0;
    // While on, a request to close the window (title-bar button, keyboard,
    // window menu, close()) leaves the window as it is and calls the
    // listener's onWindowClose from a later turn of the event loop.
    virtual void setPreventClose(bool prevent) = 0;

    // Leaves full screen, maximised and minimised states.
    virtual void restoreNormalState() = 0;
    // The size of the window's content, in device-independent pixels.
    virtual void resize(int width, int height) = 0;
    // Places the window in the middle of its screen's available area.
    virtual void centre() = 0;
    virtual void setMinimumSize(int width, int height) = 0;

    // Makes the window visible (and no longer minimised).
    virtual void show() = 0;
    // Raises the window and asks for the keyboard focus.
    virtual void focus() = 0;
    virtual void hide() = 0;
    // Asks the window to close as the user would: with close prevention on,
    // the request comes back through the listener.
    virtual void close() = 0;
    // Closes the window for good, whatever the close prevention, and ends the
    // application through its quit hook.
    virtual void destroy() = 0;
};

}  // namespace wendlemark
