// The object Accounts.of(id) answers for one stored account.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "ui/bridge/shared/account_value.h"

namespace wendlemark {

class AppState;

// One stored account (`value`), following the account list and the
// keychain's answers.
class AccountRecordObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Accounts.of(id) answers them")
    Q_PROPERTY(QString accountId READ accountId CONSTANT)
    Q_PROPERTY(wendlemark::AccountValue value READ value NOTIFY valueChanged)

public:
    AccountRecordObject(AppState& state, QString accountId, QObject* parent = nullptr);

    QString accountId() const { return accountId_; }
    AccountValue value() const { return value_; }

    // Reads the stored record again (kept as it was once it is gone);
    // announces a change.
    void take();

signals:
    void valueChanged();

private:
    AppState& state_;
    QString accountId_;
    AccountValue value_;
};

}  // namespace wendlemark
