// Moving a whole setup (which never holds credentials) between devices, for
// QML as the singleton Setup of the module Wendlemark.State: the one bridge
// that onboarding, the settings screen and the setup code page use to
// export, import and apply a setup, plus the setup as a document and as a
// setup code, and onboarding's start without one.
//
// Every answer has one shape:
//   ok          false only for a failure
//   cancelled   the user cancelled the dialog, or the flow was stopped under
//               it (the application quitting): no failure, nothing to show
//   value       what the step gives: for export, import and apply, true when
//               the setup was written or applied (false when cancelled); the
//               document or code of the others; undefined after a failure
//   message     the localized text of a failure, in the language of the
//               catalogue when the step started; "" otherwise
//   error       the failure's own text (English, for logs); "" otherwise
//   errorKind   the failure's SetupFailureKind name ("format", "argument",
//               "accessDenied", "other"); "" otherwise
//   errorDetail the failure's message without the type's prefix, from which
//               errorMessage builds the text in another language
// The asynchronous steps answer from the event loop, never inside the call,
// once; given a screen, only while it is still shown (a screen replaced
// meanwhile, as onboarding after an import, hears nothing), else even when
// the screen that asked has gone meanwhile. Success notes ("Setup
// exported.") are the screens' own. Failures are logged at info level; a
// screen that wants a warning logs one.
//
// Main thread only. Nothing thrown reaches QML.
#pragma once

#include <QtQml/qqml.h>

#include <QFuture>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>

#include "data/setup_document.h"
#include "ui/bridge/setup/setup_code_controller.h"

namespace wendlemark {

class AppLocalizations;
class AppState;
class L10nCell;

class SetupActions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Setup)
    QML_SINGLETON

public:
    // What the actions do. The file flows answer false when the user
    // cancelled their dialog; completeOnboarding throws when the settings
    // cannot be stored.
    struct Steps {
        std::function<QFuture<bool>()> importSetup;
        std::function<QFuture<bool>()> exportSetup;
        std::function<QFuture<void>(SetupDocument)> applySetup;
        // The stored setup as a document made at the given time.
        std::function<SetupDocument(std::chrono::system_clock::time_point)> exportDocument;
        // Whether anything is stored that an import would replace.
        std::function<bool()> storesSomething;
        std::function<void()> completeOnboarding;
        // The application's clock, in milliseconds since the epoch.
        std::function<std::int64_t()> nowMs;
    };

    // The module's object of the state module installed last
    // (installQmlSingletons).
    static SetupActions* create(QQmlEngine* engine, QJSEngine* js);

    // `catalogue` (the L10n cell; English when null) must outlive the actions.
    SetupActions(Steps steps, const L10nCell* catalogue, QObject* parent = nullptr);
    // Over the application's state, which must outlive them.
    static SetupActions* create(AppState& state, QObject* parent = nullptr);

    // The file dialogs' flows: open a setup file and apply it (which
    // completes onboarding), or write the current setup to a file.
    Q_INVOKABLE void importSetup(const QJSValue& callback, QObject* screen = nullptr);
    Q_INVOKABLE void exportSetup(const QJSValue& callback, QObject* screen = nullptr);
    // Replaces everything stored with the document (a map in the
    // document's JSON form, as exportDocument or decodeCode give it), which
    // completes onboarding; the document is checked before anything changes.
    Q_INVOKABLE void applySetup(const QVariantMap& document, const QJSValue& callback,
                                QObject* screen = nullptr);
    // Whether an import replaces anything stored (and so asks first).
    Q_INVOKABLE bool importReplacesSomething() const;
    // Onboarding's get started: marks onboarding completed, at once. A
    // failed write leaves onboarding as it was; message "Save failed: " and
    // the first line of the failure.
    Q_INVOKABLE QVariantMap getStarted();

    // value: the current setup as a document map (its JSON form).
    Q_INVOKABLE QVariantMap exportDocument();
    // value: the setup code of the current setup, or undefined when it is
    // too long for a code.
    Q_INVOKABLE QVariantMap encodeCode(double nowMs);
    // value: the code's document map; fails with the code's own error
    // (not a code, expired, invalid).
    Q_INVOKABLE QVariantMap decodeCode(const QString& text, double nowMs);
    // The message of a failed answer (or of any {errorKind, errorDetail}) in
    // `catalogue` (the singleton L10n; none: the actions' catalogue).
    Q_INVOKABLE QString errorMessage(const QVariantMap& failure,
                                     QObject* catalogue = nullptr) const;
    // The setup code page's SetupCodeController on the application's clock
    // and catalogue, owned by `owner` (the page); null without one.
    Q_INVOKABLE SetupCodeController* codeController(QObject* owner);

    // Still shown: alive and, for an item, visible in a window.
    static bool isShown(const QObject* screen);

private:
    template <typename T>
    void follow(const char* what, QObject* screen, const QJSValue& callback,
                const std::function<QFuture<T>()>& start);
    void answer(bool guarded, const QPointer<QObject>& screen, const QJSValue& callback,
                const QVariantMap& result);

    Steps steps_;
    const L10nCell* catalogue_;
};

}  // namespace wendlemark
