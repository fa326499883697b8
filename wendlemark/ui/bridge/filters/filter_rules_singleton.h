// The singleton FilterRules of the module Wendlemark.State: one rules
// object per stored pairing.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "state/keyed_objects.h"
#include "ui/bridge/filters/filter_rules_object.h"

namespace wendlemark {

class AppState;

class FilterRulesSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FilterRules)
    QML_SINGLETON

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static FilterRulesSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit FilterRulesSingleton(AppState& state, QObject* parent = nullptr);
    Q_INVOKABLE wendlemark::FilterRulesObject* of(const QString& pairingId);

private:
    AppState& state_;
    KeyedObjects<FilterRulesObject> objects_;
};

}  // namespace wendlemark
