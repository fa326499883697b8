/*
 * Watches mouse events through an application-wide filter and asks a QML helper to show or hide a
 * tip for the cut text under the pointer. A move only records window and position and starts a
 * short timer; when it fires, cutTextAt() searches the scene and show() compares the result with
 * the text shown last. Presses, drags and leaving a window cancel the pending look and hide the
 * tip at once.
 */
#include "ui/kit/cut_text_tips.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <algorithm>

namespace wendlemark {

namespace {

// A rectangle without fill (a focus ring, a frame's border) lets the text
// under it show through.
bool seeThrough(const QQuickItem& item) {
    // Only an alpha of exactly 0 counts; a faintly tinted rectangle still covers the text.
    return item.inherits("QQuickRectangle") && item.property("color").value<QColor>().alpha() == 0;
}

// Searches depth first from the front: children are asked before their parent, and the first hit
// wins.
QQuickItem* topmostDrawnAt(QQuickItem* item, QPointF scenePos) {
    // Hiding an item or giving it zero opacity hides its whole subtree, so the children are
    // skipped too.
    if (!item->isVisible() || item->opacity() <= 0)
        return nullptr;
    const QPointF local = item->mapFromScene(scenePos);
    // Only a clipping item rules out its children here, since without clipping they may draw
    // outside its bounds.
    if (item->clip() && !item->contains(local))
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    // Siblings of equal z stack in their order.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    // Walks from the front: children A, B, C with z 0, 1, 0 sort to A, C, B and are asked as B, C,
    // A.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (QQuickItem* hit = topmostDrawnAt(*it, scenePos))
            return hit;
    }
    if (item->flags().testFlag(QQuickItem::ItemHasContents) && item->contains(local) &&
        !seeThrough(*item))
        return item;
    return nullptr;
}

// The pointer's moves are many and the look-up walks the whole scene, so
// the scene is looked at under the pointer at most once per kLookEveryMs,
// where it was last; the tip itself waits far longer before it shows.
constexpr int kLookEveryMs = 50;

class CutTextTips : public QObject {
public:
    explicit CutTextTips(QObject* parent) : QObject(parent) {
        look_.setSingleShot(true);
        look_.setInterval(kLookEveryMs);
        connect(&look_, &QTimer::timeout, this,
                [this] { show(window_ ? cutTextAt(*window_, pointer_) : nullptr); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseMove: {
                auto* window = qobject_cast<QQuickWindow*>(watched);
                if (window == nullptr)
                    break;
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // A move with a button held is a drag, which gets no tip.
                if (mouse->buttons() != Qt::NoButton) {
                    look_.stop();
                    show(nullptr);
                    break;
                }
                window_ = window;
                pointer_ = mouse->scenePosition();
                // A running timer is not restarted, so steady movement cannot postpone the look:
                // moves at 0, 20 and 40 ms give one look at about 50 ms, at the last position.
                if (!look_.isActive())
                    look_.start();
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::Leave:
                if (qobject_cast<QQuickWindow*>(watched) != nullptr) {
                    // Stopping the timer comes with hiding, or a look already pending could bring
                    // the tip straight back.
                    look_.stop();
                    show(nullptr);
                }
                break;
            default:
                break;
        }
        // The filter only observes; returning true would keep the event from its receiver.
        return false;
    }

private:
    void show(QQuickItem* text) {
        if (text == shown_)
            return;
        // shown_ is null if the item has been destroyed meanwhile, and then there is nothing to
        // hide.
        if (shown_)
            call(shown_, "hide");
        shown_ = text;
        if (text != nullptr)
            call(text, "show");
    }

    // The QML half, one per engine: it alone can reach an item's attached
    // ToolTip.
    void call(QQuickItem* text, const char* method) {
        QQmlEngine* engine = qmlEngine(text);
        if (engine == nullptr)
            return;
        // The engine owns the helper, so the entry turns null when the engine goes. A null entry,
        // also one left by a failed creation, is filled on the next call.
        QPointer<QObject>& helper = helpers_[engine];
        if (!helper) {
            QQmlComponent component(engine,
                                    QUrl(QStringLiteral("qrc:/Wendlemark/Kit/CutTextTip.qml")));
            helper = component.create();
            if (!helper) {
                qWarning("Tool tips of cut texts are not available: %s",
                         qPrintable(component.errorString()));
                return;
            }
            helper->setParent(engine);
        }
        QMetaObject::invokeMethod(helper, method,
                                  Q_ARG(QVariant, QVariant::fromValue<QObject*>(text)));
    }

    QTimer look_;
    QPointer<QQuickWindow> window_;
    QPointF pointer_;
    QPointer<QQuickItem> shown_;
    QHash<QQmlEngine*, QPointer<QObject>> helpers_;
};

}  // namespace

QQuickItem* cutTextAt(QQuickWindow& window, QPointF scenePos) {
    QQuickItem* hit = topmostDrawnAt(window.contentItem(), scenePos);
    if (hit == nullptr || !hit->inherits("QQuickText") || !hit->property("truncated").toBool())
        return nullptr;
    return hit;
}

void installCutTextTips() {
    // The filter is a child of the application and goes with it.
    static QPointer<CutTextTips> installed;
    if (installed || QCoreApplication::instance() == nullptr)
        return;
    installed = new CutTextTips(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

}  // namespace wendlemark
