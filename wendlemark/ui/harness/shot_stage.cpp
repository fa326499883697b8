/*
 * Puts one screen state into a window of its own for a screenshot. shotFamilies finds the
 * Shots.qml files in the resources, show prepares the fixture and the family and then builds the
 * page, and settle waits until the window stops drawing new frames.
 */
#include "ui/harness/shot_stage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

#include "ui/harness/ui_fixture.h"

namespace wendlemark {

QList<QUrl> shotFamilies() {
    QList<QUrl> families;
    const QDir folder(QStringLiteral(":/Wendlemark/Shots"));
    for (const QString& name : folder.entryList(QDir::Dirs, QDir::Name))
        families << QUrl(QStringLiteral("qrc:/Wendlemark/Shots/") + name +
                         QStringLiteral("/Shots.qml"));
    return families;
}

bool hasCompactShot(const QObject& family, const QString& state) {
    return family.property("compact").toBool() &&
           !family.property("desktopOnly").toStringList().contains(state);
}

std::unique_ptr<ShotStage> ShotStage::show(UiFixture& fixture, QObject& family,
                                           const Setting& setting, QString* error) {
    // The reset comes first so that the language, motion and dark settings below are not undone by
    // it.
    fixture.reset();
    if (!setting.language.isEmpty())
        fixture.setLanguage(setting.language);
    fixture.setMotion(false);
    fixture.setSystemDark(setting.dark);
    QMetaObject::invokeMethod(&family, "prepare", Q_ARG(QVariant, setting.state));
    // Read after prepare, so a family may choose its page by state.
    auto* page = family.property("page").value<QQmlComponent*>();
    if (page == nullptr) {
        *error = QStringLiteral("no page component");
        return nullptr;
    }
    std::unique_ptr<ShotStage> stage(new ShotStage);
    stage->window_.resize(setting.size);
    // Connected before the window is shown, so the first frame is counted too.
    QObject::connect(&stage->window_, &QQuickWindow::frameSwapped, &stage->window_,
                     [raw = stage.get()] { ++raw->frames_; });
    QObject* object = page->beginCreate(qmlContext(&family));
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        *error = page->errorString();
        delete object;
        return nullptr;
    }
    stage->page_ = item;
    // Parent and size are set between beginCreate and completeCreate, so the page's completion
    // handlers already see the window and the final size.
    item->setParentItem(stage->window_.contentItem());
    item->setSize(QSizeF(setting.size));
    page->completeCreate();
    stage->window_.show();
    return stage;
}

ShotStage::~ShotStage() {
    // setParentItem sets only the visual parent, not ownership, so the page is deleted here, while
    // window_ still exists.
    delete page_;
}

// Each round ends at a new frame or after quietMs without one; only a quiet round after at least
// one frame succeeds. The limit is checked between rounds, so with 100 and 1000 a round begun at
// 950 may still succeed at 1050.
bool ShotStage::settle(int quietMs, int limitMs) {
    const QDeadlineTimer limit(limitMs);
    while (!limit.hasExpired()) {
        const int before = frames_;
        QEventLoop loop;
        QTimer quiet;
        quiet.setSingleShot(true);
        QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&window_, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        quiet.start(quietMs);
        loop.exec();
        if (frames_ > 0 && frames_ == before)
            return true;
    }
    return false;
}

}  // namespace wendlemark
