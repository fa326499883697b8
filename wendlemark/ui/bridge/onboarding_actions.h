// The onboarding screen's three ways forward, for QML as the singleton
// OnboardingActions of the module Wendlemark.State: open a setup file, apply
// a setup document scanned from a setup code, and get started from scratch.
//
// Every step reports {ok, cancelled, message}: ok when it did what it set
// out to, cancelled when the user cancelled its dialog, and message, the
// localized text of a failure ("" otherwise). The catalogue is taken when
// the step starts, so its message is in the language the user saw then.
// The asynchronous steps call back only while their screen is still shown
// (alive, and visible in a window); a screen replaced meanwhile, as after a
// successful import, hears nothing.
//
// Main thread only. Nothing thrown reaches QML.
#pragma once

#include <QtQml/qqml.h>

#include <QFuture>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <functional>

#include "data/setup_document.h"

namespace wendlemark {

class AppLocalizations;
class AppState;
class L10nCell;

class OnboardingActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The object of the last registerQmlSingleton.
    static OnboardingActions* create(QQmlEngine* engine, QJSEngine* js);

    // What the steps do: the setup service's import (false when its dialog
    // was cancelled) and apply, and the settings' completeOnboarding (which
    // throws when the settings cannot be stored).
    struct Steps {
        std::function<QFuture<bool>()> importSetup;
        std::function<QFuture<void>(SetupDocument)> applySetup;
        std::function<void()> completeOnboarding;
    };

    // `catalogue` (the L10n cell; English when null) must outlive the actions.
    OnboardingActions(Steps steps, const L10nCell* catalogue, QObject* parent = nullptr);
    // Over the application's state, which must outlive them.
    static OnboardingActions* create(AppState& state, QObject* parent = nullptr);
    // Makes a singleton over `state` the one that the engines that first read
    // OnboardingActions from now on see (the newest registration wins).
    static void registerQmlSingleton(AppState& state);

    // Open existing setup: the open-file dialog, then reading, parsing and
    // applying the chosen file, which completes onboarding.
    Q_INVOKABLE void importSetup(QObject* screen, const QJSValue& callback);
    // Applies a setup document (a map in the document's JSON form, as a
    // scanned setup code gives it), which completes onboarding.
    Q_INVOKABLE void applySetup(QObject* screen, const QVariantMap& document,
                                const QJSValue& callback);
    // Get started: marks onboarding completed in the settings, at once. A
    // failed write leaves onboarding as it was; message "Save failed: " and
    // the first line of the failure.
    Q_INVOKABLE QVariantMap getStarted();

    // Still shown: alive and, for an item, visible in a window.
    static bool isShown(const QObject* screen);

private:
    void answer(QPointer<QObject> screen, const QJSValue& callback, const QVariantMap& result);
    template <typename T>
    void follow(QObject* screen, const QJSValue& callback, const AppLocalizations& catalogue,
                const std::function<QFuture<T>()>& start);

    Steps steps_;
    const L10nCell* catalogue_;
};

}  // namespace wendlemark
