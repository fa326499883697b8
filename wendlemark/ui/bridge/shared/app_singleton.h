// The singleton App of the module Wendlemark.State: what the application
// tells about itself (the setup's singleton is SetupActions).
//
// Main thread only; the state must outlive them. Nothing thrown reaches QML.
#pragma once

#include <QtQml/qqml.h>

#include <QJSValue>
#include <QObject>

namespace wendlemark {

class AppState;

class AppSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static AppSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit AppSingleton(AppState& state, QObject* parent = nullptr);

    // value: the version text.
    Q_INVOKABLE void version(const QJSValue& callback);
    // value: "Wendlemark <version> (<build>) · release".
    Q_INVOKABLE void buildLabel(const QJSValue& callback);
    // The user's check (forced): value null (up to date) or {version,
    // downloadUrl, notesUrl}; fails with the check's error.
    Q_INVOKABLE void checkForUpdates(const QJSValue& callback);
    // value: the diagnostics report text (no secret, no path).
    Q_INVOKABLE void diagnostics(const QJSValue& callback);
    // The application's clock in milliseconds since the epoch (the harness
    // sets it): use it, never Date.now().
    Q_INVOKABLE double now() const;

private:
    AppState& state_;
};

}  // namespace wendlemark
