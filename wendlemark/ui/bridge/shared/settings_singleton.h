// The singleton Settings of the module Wendlemark.State: the stored settings
// as one typed value, replaced as a whole when the settings notifier
// changes, and the notifier's writes, answering {ok, value, error}. Nothing
// thrown reaches QML.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QVariantMap>

#include "ui/bridge/shared/app_settings_value.h"

namespace wendlemark {

class AppState;

class SettingsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
    Q_PROPERTY(wendlemark::AppSettingsValue value READ value NOTIFY valueChanged)

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static SettingsSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit SettingsSingleton(AppState& state, QObject* parent = nullptr);

    AppSettingsValue value() const { return value_; }

    // The current settings with the fields `changes` has.
    Q_INVOKABLE QVariantMap save(const QVariantMap& changes);
    Q_INVOKABLE QVariantMap completeOnboarding();

signals:
    void valueChanged();

private:
    AppState& state_;
    AppSettingsValue value_;
};

}  // namespace wendlemark
