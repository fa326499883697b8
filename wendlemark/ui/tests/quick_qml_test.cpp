// The Qt Quick tests of the screens: one run per tst_*.qml file (each in a
// process of its own, with its own temporary database), over the fixture
// the singleton Harness plays.
#include <QtQuickTest/quicktest.h>

#include <QObject>
#include <QQmlEngine>
#include <memory>

#include "ui/harness/ui_fixture.h"

namespace {

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        fixture_ = std::make_unique<wendlemark::UiFixture>();
        fixture_->install(*engine);
    }
    void cleanupTestCase() { fixture_.reset(); }

private:
    std::unique_ptr<wendlemark::UiFixture> fixture_;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(wendlemark_ui, Setup)

#include "quick_qml_test.moc"
