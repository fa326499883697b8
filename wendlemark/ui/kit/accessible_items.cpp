#include "accessible_items.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qaccessiblequickview_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QAccessible>
#include <QQuickWindow>

namespace wendlemark {
namespace {

QPointer<QQuickItem> modalItem;

// `item` is `ancestor` or lies inside it.
bool within(const QQuickItem* item, const QQuickItem* ancestor) {
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

class AccessibleItem : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            st.disabled = true;
            st.focusable = false;
        }
        return st;
    }

    // Qt 6.4 gives a password field no name at all; the kit's text field
    // names its label (accessibleName), which is no secret.
    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleQuickItem::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = item()->property("accessibleName").toString();
        return text;
    }
};

// The window's children: Qt's, less those a modal item covers.
class AccessibleWindow : public QAccessibleQuickWindow {
public:
    using QAccessibleQuickWindow::QAccessibleQuickWindow;

    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> shown = shownChildren();
        return index >= 0 && index < shown.size() ? shown.at(index) : nullptr;
    }
    int childCount() const override { return int(shownChildren().size()); }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        return int(shownChildren().indexOf(const_cast<QAccessibleInterface*>(iface)));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* found = QAccessibleQuickWindow::childAt(x, y);
        return found && shows(found) ? found : nullptr;
    }

private:
    bool shows(QAccessibleInterface* child) const {
        const QQuickItem* modal = modalItem.data();
        if (!modal || modal->window() != object())
            return true;
        const auto* item = qobject_cast<const QQuickItem*>(child->object());
        // The modal item's own node, a node inside it, or one that holds it.
        return item && (within(item, modal) || within(modal, item));
    }
    QList<QAccessibleInterface*> shownChildren() const {
        QList<QAccessibleInterface*> shown;
        const int count = QAccessibleQuickWindow::childCount();
        for (int i = 0; i < count; ++i) {
            if (QAccessibleInterface* child = QAccessibleQuickWindow::child(i);
                child && shows(child))
                shown.append(child);
        }
        return shown;
    }
};

// Asked before Qt Quick's own factory (the last one installed is asked
// first), once per class of the object's hierarchy, most derived first.
// Pages (a popup's item among them) keep the Controls' own interface.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (auto* window = qobject_cast<QQuickWindow*>(object)) {
        return className == QLatin1String(window->metaObject()->className())
                   ? new AccessibleWindow(window)
                   : nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || className != QLatin1String(item->metaObject()->className()) ||
        item->inherits("QQuickPage"))
        return nullptr;
    if (!QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new AccessibleItem(item);
}

}  // namespace

void installAccessibleStates() {
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFactory);
        return true;
    }();
    (void)installed;
}

QQuickItem* AccessibleModal::current() {
    return modalItem.data();
}

void AccessibleModal::setItem(QQuickItem* item) {
    if (modalItem == item)
        return;
    QQuickWindow* window = item ? item->window() : (modalItem ? modalItem->window() : nullptr);
    modalItem = item;
    emit itemChanged();
    // Readers that keep a copy of the tree hear that the window's children
    // changed.
    if (window && QAccessible::isActive()) {
        QAccessibleEvent event(window, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace wendlemark
