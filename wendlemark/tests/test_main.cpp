// GoogleTest entry of the core tests: a QCoreApplication exists for the whole
// run, so Qt code that needs an event loop (keychain jobs, timers) can run.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "testing/manual_timers.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wendlemark-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    wendlemark::testkit::ManualTimers::misuseReporter() = [](const std::string& what) {
        ADD_FAILURE() << what;
    };
    return RUN_ALL_TESTS();
}
