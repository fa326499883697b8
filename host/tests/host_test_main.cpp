// GoogleTest entry of the host's tests: one QApplication for the whole run
// (the tray needs widgets). Without a display it runs offscreen, where the
// *XvfbTest suites skip themselves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No tray menu or window here may end the process when it closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wendlemark-host-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
