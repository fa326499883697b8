// GoogleTest entry of the App library's tests: one QGuiApplication for the
// whole run, offscreen unless a display is given.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGlobal>

// Read by the leak checker of the sanitizer build only. Qt Quick keeps each
// decoded image, and the software renderer's texture of it, in a per-thread
// store that it never frees before the check runs at exit; its only root is
// thread-local storage, so every entry reads as an indirect leak. They are
// told apart by their full allocation stacks.
extern "C" const char* __lsan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QQuickPixmap::load\n"
           "leak:QSGRenderContext::textureForFactory\n";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("wendlemark-app-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
