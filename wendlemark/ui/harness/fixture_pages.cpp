/*
 * Builds root models over the fixture's settings and counts the pushed pages that have ended. A
 * model's version and update check ask the fixture's updates when called, so they give the answer
 * of that moment, not the one at construction.
 */
#include "ui/harness/fixture_pages.h"

#include <QDebug>
#include <QFuture>
#include <QQmlEngine>
#include <optional>
#include <string>
#include <utility>

#include "services/when_finished.h"
#include "state/app_state.h"
#include "ui/bridge/shared/root_model.h"
#include "ui/harness/fixture_world.h"

namespace wendlemark {

FixturePages::FixturePages(FixtureWorld& world, QObject& owner, std::function<void()> poppedChanged)
    : world_(world), owner_(owner), poppedChanged_(std::move(poppedChanged)) {}

RootModel* FixturePages::createRootModel() {
    FixtureUpdates& updates = world_.updates();
    auto version = [&updates]() { return updates.runningVersion(); };
    auto check = [&updates](const std::string&) { return updates.automaticCheck(); };
    auto* model = new RootModel(world_.state().settings(), version, check, &owner_);
    // The owner deletes the model as its parent; the QML engine must not collect it when a script
    // holds it.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    newestModel_ = model;
    return model;
}

void FixturePages::pushPage(const QUrl& page, const QVariantMap& properties) {
    // The QPointer is also null once the newest model is deleted; an older model still alive does
    // not take its place.
    if (!newestModel_) {
        qWarning() << "No root model to push a page on";
        return;
    }
    whenFinished(newestModel_->pages()->push(page, properties), &owner_,
                 [this](const QFuture<void>&) {
                     ++pagesPopped_;
                     poppedChanged_();
                 });
}

void FixturePages::reset() {
    pagesPopped_ = 0;
    poppedChanged_();
}

}  // namespace wendlemark
