// The singletons Setup and App of the module Wendlemark.State: export,
// import and codes of a whole setup (which never holds credentials), and
// what the application tells about itself.
//
// Main thread only; the state must outlive them. Nothing thrown reaches QML.
#pragma once

#include <QtQml/qqml.h>

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "ui/bridge/setup_code_controller.h"

namespace wendlemark {

class AppState;

class SetupSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Setup)
    QML_SINGLETON

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
    static SetupSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit SetupSingleton(AppState& state, QObject* parent = nullptr);

    // The file dialogs' flows; value true when done, false when the user
    // cancelled the dialog.
    Q_INVOKABLE void importSetup(const QJSValue& callback);
    Q_INVOKABLE void exportSetup(const QJSValue& callback);
    // Replaces everything stored with the document (a map as
    // exportDocument or decodeCode give it).
    Q_INVOKABLE void applySetup(const QVariantMap& document, const QJSValue& callback);
    // The current setup as a document map (its JSON form).
    Q_INVOKABLE QVariantMap exportDocument();
    // value: the setup code of the current setup, or undefined when it is
    // too long for a code.
    Q_INVOKABLE QVariantMap encodeCode(double nowMs);
    // value: the code's document map; fails with the code's own error
    // (not a code, expired, invalid).
    Q_INVOKABLE QVariantMap decodeCode(const QString& text, double nowMs);
    // The message a screen shows for a failed import, export, apply or code
    // (a failed result of the calls above, or any {errorKind, errorMessage}),
    // in `catalogue` (the singleton L10n; none: the state's catalogue).
    Q_INVOKABLE QString errorMessage(const QVariantMap& failure,
                                     QObject* catalogue = nullptr) const;
    // The setup code page's SetupCodeController on the application's clock
    // and catalogue, owned by `owner` (the page); null without one.
    Q_INVOKABLE SetupCodeController* codeController(QObject* owner);

private:
    AppState& state_;
};

class AppSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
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
