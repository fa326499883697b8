// The root's stack of full pages above the first screen (a pairing's
// detail, the setup code, the scanner). Whoever pushes a page gets a future
// that finishes when the page is popped again, by its back control or
// because the root replaced its first screen. The root's StackView carries
// out the requests and reports each removal back.
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QFuture>
#include <QFutureInterface>
#include <QJSValue>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <map>

namespace wendlemark {

class PageStack : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root model holds the page stack")
    // Pages above the first screen.
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    using QObject::QObject;
    // Pages still shown are taken as popped.
    ~PageStack() override;

    int depth() const { return static_cast<int>(pages_.size()); }

    // Shows the page (a QML file) with its properties above the others.
    QFuture<void> push(const QUrl& page, const QVariantMap& properties = {});
    // Like push, for a page that closes with a value (its signal
    // closed(result), which the root hands to setResult): `callback` is
    // called once, when the page is gone, with {ok: true, value: that value,
    // or undefined when the page went without one}.
    Q_INVOKABLE void open(const QUrl& page, const QVariantMap& properties,
                          const QJSValue& callback);
    // From the root: the page of the push numbered `id` closed with `value`.
    Q_INVOKABLE void setResult(int id, const QVariant& value);

    // The topmost page goes (its back control).
    Q_INVOKABLE void pop();

    // From the root: the page of the push numbered `id` is gone.
    Q_INVOKABLE void removed(int id);

signals:
    void pushRequested(int id, const QUrl& page, const QVariantMap& properties);
    void popRequested();
    void depthChanged();

private:
    int nextId_ = 1;
    std::map<int, QFutureInterface<void>> pages_;
    // Of the pages opened with a callback: the callback, and the value.
    std::map<int, QJSValue> callbacks_;
    std::map<int, QVariant> results_;
};

}  // namespace wendlemark
