// What the accessibility tree says of the Qt Quick items, beyond what Qt
// 6.4 says itself:
//
// - An item that is not enabled (its own `enabled`, or an ancestor's) is
//   announced as disabled. Qt 6.4 leaves the disabled flag to the item's
//   attached Accessible properties, which have none for it, so a control
//   that cannot act was announced as enabled.
// - While a modal sheet is open, the window's accessible children are that
//   sheet alone: what the sheet covers is not in the tree (a reader moving
//   through the window meets only what can be used).
// - A password field is named by its label: Qt 6.4 names it by nothing,
//   so the kit's text field gives its label as `accessibleName` too.
//
// Both come from one accessibility factory, installed ahead of Qt Quick's,
// that makes Qt's own interfaces for items and windows with these two
// answers changed; everything else is Qt's. Main thread only.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace wendlemark {

// Installs the factory; once per process, later calls do nothing.
void installAccessibleStates();

// The modal item of the process's windows, for QML: the sheets set it to
// the top sheet's popup while one is open.
class AccessibleModal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)

public:
    explicit AccessibleModal(QObject* parent = nullptr) : QObject(parent) {}

    // The item whose window shows only it to accessibility; null: none.
    static QQuickItem* current();

    QQuickItem* item() const { return current(); }
    void setItem(QQuickItem* item);

signals:
    void itemChanged();
};

}  // namespace wendlemark
