// The object FilterRules.of(id) answers: one pairing's filter rules as the
// filter screen shows and writes them.
//
// Main thread only; the state must outlive it. Nothing thrown reaches QML.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "ui/bridge/filters/filter_rules_model.h"

namespace wendlemark {

class AppState;
class FilterRulesNotifier;

// One pairing's filter rules (a list model of the stored records in list
// order) and their two writes.
class FilterRulesObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A pairing's rules come from FilterRules.of(id)")
    Q_PROPERTY(QString pairingId READ pairingId CONSTANT)
    Q_PROPERTY(wendlemark::FilterRulesModel* rules READ rules CONSTANT)
    // How many of them are switched on.
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY rulesChanged)

public:
    FilterRulesObject(AppState& state, const QString& pairingId);

    QString pairingId() const { return pairingId_; }
    FilterRulesModel* rules() { return &rules_; }
    int enabledCount() const;

    // The whole list as given (ids non-empty and unique; pairing id and
    // positions are set here from the list).
    Q_INVOKABLE QVariantMap replace(const QVariantList& records);
    // Every current rule id once, in the new order.
    Q_INVOKABLE QVariantMap reorder(const QStringList& ids);

signals:
    // After the rules were read again (the model has the new list).
    void rulesChanged();

private:
    // The pairing's notifier, afresh after a setup import discarded it.
    FilterRulesNotifier& notifier();
    void follow();

    AppState& state_;
    QString pairingId_;
    QPointer<FilterRulesNotifier> notifier_;
    FilterRulesModel rules_;
};

}  // namespace wendlemark
