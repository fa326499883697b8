// The pairing form's values and what the sheet shows of them: the schedule
// as one select value, the explainer of the direction, the account items
// and the remote folder's label and help of the chosen account's kind. It
// follows the account list, the device name and the catalogue it is given;
// the sheet shows it and hands the pairing Save builds to the state bridge.
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "data/account.h"
#include "data/pairing.h"
#include "ui/bridge/shared/accounts_singleton.h"
#include "ui/bridge/shared/pairing_value.h"
#include "ui/format/pairing_form.h"

namespace wendlemark {

class L10nCell;

class PairingFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The pairing edited; one without an id (the default): a new one.
    Q_PROPERTY(wendlemark::PairingValue pairing READ pairing WRITE setPairing NOTIFY pairingChanged)
    // The stored accounts (the Accounts singleton), followed in their order.
    Q_PROPERTY(wendlemark::AccountsSingleton* accounts READ accounts WRITE setAccounts NOTIFY
                   accountsChanged)
    Q_PROPERTY(QString deviceName READ deviceName WRITE setDeviceName NOTIFY valuesChanged)
    // The L10n singleton (an L10nCell).
    Q_PROPERTY(QObject* catalogue READ catalogue WRITE setCatalogue NOTIFY valuesChanged)
    // The window shows no concurrency select: Save keeps the stored one.
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY valuesChanged)

    Q_PROPERTY(bool editing READ editing NOTIFY pairingChanged)
    Q_PROPERTY(QString title READ title NOTIFY valuesChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString remotePrefix READ remotePrefix WRITE setRemotePrefix NOTIFY nameChanged)
    // The chosen folder, "" while none is.
    Q_PROPERTY(QString localPath READ localPath WRITE setLocalPath NOTIFY valuesChanged)
    Q_PROPERTY(QString accountId READ accountId WRITE setAccountId NOTIFY valuesChanged)
    Q_PROPERTY(QString direction READ direction WRITE setDirection NOTIFY valuesChanged)
    Q_PROPERTY(QString scheduleValue READ scheduleValue NOTIFY valuesChanged)
    Q_PROPERTY(int concurrency READ concurrency WRITE setConcurrency NOTIFY valuesChanged)

    Q_PROPERTY(QString folderLabel READ folderLabel NOTIFY valuesChanged)
    Q_PROPERTY(QString explainer READ explainer NOTIFY valuesChanged)
    // {value, text} items of the account select and of the Run select.
    Q_PROPERTY(QVariantList accountItems READ accountItems NOTIFY valuesChanged)
    Q_PROPERTY(QVariantList scheduleItems READ scheduleItems NOTIFY valuesChanged)
    Q_PROPERTY(QString prefixLabel READ prefixLabel NOTIFY valuesChanged)
    Q_PROPERTY(QString prefixHelp READ prefixHelp NOTIFY valuesChanged)
    // A value differs from what the form opened with.
    Q_PROPERTY(bool changed READ changed NOTIFY changedChanged)

public:
    explicit PairingFormModel(QObject* parent = nullptr);

    PairingValue pairing() const { return pairing_; }
    void setPairing(const PairingValue& pairing);
    AccountsSingleton* accounts() const { return accountSource_.data(); }
    void setAccounts(AccountsSingleton* accounts);
    // The accounts offered, in their order (what the Accounts singleton
    // gives, each time its list changes).
    void takeAccounts(std::vector<Account> accounts);
    QString deviceName() const { return deviceName_; }
    void setDeviceName(const QString& name);
    QObject* catalogue() const;
    void setCatalogue(QObject* catalogue);
    bool compact() const { return compact_; }
    void setCompact(bool compact);

    bool editing() const { return edited_.has_value(); }
    QString title() const;
    QString name() const { return values_.name; }
    void setName(const QString& name);
    QString remotePrefix() const { return values_.remotePrefix; }
    void setRemotePrefix(const QString& prefix);
    QString localPath() const;
    void setLocalPath(const QString& path);
    QString accountId() const;
    void setAccountId(const QString& id);
    QString direction() const;
    void setDirection(const QString& direction);
    QString scheduleValue() const;
    int concurrency() const { return static_cast<int>(values_.concurrency); }
    void setConcurrency(int concurrency);

    QString folderLabel() const;
    QString explainer() const;
    QVariantList accountItems() const;
    QVariantList scheduleItems() const;
    QString prefixLabel() const;
    QString prefixHelp() const;
    bool changed() const { return changed_; }

    Q_INVOKABLE void setSchedule(const QString& value);
    // Save pressed: {ok: true, editing, value: the Pairing map}, or {ok:
    // false, error: the snack bar's text} while the name, folder or account
    // is missing or the remote folder would leave the account's root.
    Q_INVOKABLE QVariantMap build();
    // The snack bar's text for a store that refused the pairing.
    Q_INVOKABLE QString saveFailedText(const QString& error) const;

signals:
    void pairingChanged();
    void accountsChanged();
    void nameChanged();
    void valuesChanged();
    void changedChanged();

private:
    AppLocalizations catalogueNow() const;
    const Account* selectedAccount() const;
    void noteChange();

    PairingValue pairing_;
    std::optional<Pairing> edited_;
    QPointer<AccountsSingleton> accountSource_;
    QMetaObject::Connection accountsConnection_;
    std::vector<Account> accounts_;
    QString deviceName_;
    QPointer<L10nCell> catalogue_;
    QMetaObject::Connection catalogueConnection_;
    bool compact_ = false;
    PairingFormValues values_;
    PairingFormValues firstValues_;
    bool changed_ = false;
    QString newId_;
};

}  // namespace wendlemark
