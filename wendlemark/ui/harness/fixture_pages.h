// The fixture's root models and their pages: a root model as a new start
// of the application builds it, with the running version and the automatic
// update check the fixture answers, and pages pushed on the newest one as
// the core's actions push them.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <functional>

namespace wendlemark {

class FixtureWorld;
class RootModel;

class FixturePages {
public:
    // The root models belong to `owner`, which also receives the ends of
    // the pages pushed; `poppedChanged`: told when pagesPopped changed.
    FixturePages(FixtureWorld& world, QObject& owner, std::function<void()> poppedChanged);

    // A root model over the fixture's settings (owned by the owner).
    RootModel* createRootModel();
    // Pushes a page on the newest root model's page stack.
    void pushPage(const QUrl& page, const QVariantMap& properties);
    // Pages of pushPage whose futures have finished.
    int pagesPopped() const { return pagesPopped_; }

    // No page counted as popped (the root models stay).
    void reset();

private:
    FixtureWorld& world_;
    QObject& owner_;
    std::function<void()> poppedChanged_;
    QPointer<RootModel> newestModel_;
    int pagesPopped_ = 0;
};

}  // namespace wendlemark
