/*
 * Assembles the test world out of parts that share one FixtureWorld, and turns what they report
 * into this object's notify signals. install() prepares an engine and records the fixture in a
 * process-wide pointer, from which HarnessSingleton::create answers when QML asks for the
 * singleton. So install() has to run before QML first uses it, or that engine gets null.
 * loadDemo() goes through reset() first, so the demo never mixes with earlier data.
 */
#include "ui/harness/ui_fixture.h"

#include <QDebug>
#include <QDesktopServices>
#include <QPointer>
#include <QQmlEngine>

#include "state/app_state.h"
#include "state/l10n_cell.h"
#include "ui/bridge/shared/pairings_singleton.h"
#include "ui/bridge/shared/state_module.h"
#include "ui/kit/kit_setup.h"

// Generated with the module's type registration.
extern void qml_register_types_Wendlemark_Harness();

namespace wendlemark {

namespace {

// The fixture that the singleton Harness hands to the engines.
QPointer<UiFixture>& installed() {
    // A QPointer turns null when the fixture is destroyed, so a later create() returns null
    // instead of a dangling address.
    static QPointer<UiFixture> fixture;
    return fixture;
}

}  // namespace

// world_ is declared first in the class, so it exists before the parts that take a reference to it
// and outlives them on destruction.
UiFixture::UiFixture(QObject* parent)
    : QObject(parent),
      world_([this] { emit fileDialogsChanged(); }, [this] { emit updateChecksChanged(); }),
      clock_(world_, [this] { emit nowChanged(); }),
      runs_(world_),
      keychain_(world_),
      storage_(world_),
      pages_(world_, *this, [this] { emit pagesPoppedChanged(); }),
      shell_(world_, [this] { emit openedUrlsChanged(); }) {
    // A pairing whose removal failed keeps it; the next one succeeds.
    connect(&world_.module().pairings(), &PairingsSingleton::removeFinished, this,
            [this] { storage_.restoreIndex(); });
    // Qt keeps one handler per scheme and calls it by method name, so captureUrl has to stay
    // invokable under exactly this name.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "captureUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "captureUrl");
}

UiFixture::~UiFixture() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void UiFixture::install(QQmlEngine& engine) {
    installKit(engine);
    installQmlSingletons(world_.state().l10n(), &world_.module());
    // Naming the module's type registration links it in: a static library
    // drops what nothing refers to.
    volatile auto registration = &qml_register_types_Wendlemark_Harness;
    Q_UNUSED(registration);
    installed() = this;
}

UiFixture* HarnessSingleton::create(QQmlEngine*, QJSEngine*) {
    UiFixture* fixture = installed();
    // Without this the engine would own the object create() returns and delete a fixture that
    // belongs to C++.
    if (fixture != nullptr)
        QQmlEngine::setObjectOwnership(fixture, QQmlEngine::CppOwnership);
    return fixture;
}

SettingsNotifier& UiFixture::settings() {
    return world_.state().settings();
}

void UiFixture::reset() {
    storage_.reset();
    runs_.reset();
    clock_.reset();
    shell_.reset();
    world_.updates().reset();
    pages_.reset();
    world_.dialogs().reset();
}

void UiFixture::loadDemo() {
    reset();
    // When the records cannot be stored, no run is played.
    if (!storage_.storeDemo())
        return;
    if (!runs_.playDemo())
        qWarning() << "The demo's runs could not be played";
}

}  // namespace wendlemark
