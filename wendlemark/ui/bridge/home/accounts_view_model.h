// The rows of the home screen's accounts section, from the stored accounts
// and pairings (the Accounts and Pairings singletons): per account its
// kind's display name in upper case, its label, the one-line summary of its
// settings, the number of pairings that use it, and whether it needs its
// credentials entered on this device. Only an account whose credentials are
// in this device's keychain counts as connected. Recomputed when either list
// or the catalogue's language changes. Each row's `account` is the account
// map the account form edits.
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QPointer>
#include <QVariantMap>
#include <vector>

#include "ui/bridge/shared/accounts_singleton.h"
#include "ui/bridge/shared/catalogue_list_model.h"
#include "ui/bridge/shared/pairings_singleton.h"

namespace wendlemark {

// The base is named in full: Qt 6.4's QML type registrar finds it only so.
class AccountsViewModel : public wendlemark::CatalogueListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wendlemark::AccountsSingleton* accounts READ accounts WRITE setAccounts NOTIFY
                   accountsChanged)
    Q_PROPERTY(wendlemark::PairingsSingleton* pairings READ pairings WRITE setPairings NOTIFY
                   pairingsChanged)
    // "No storage accounts connected" or "<n> connected · ...", n counting
    // the accounts whose credentials are stored.
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY rowsRebuilt)
    Q_PROPERTY(int count READ count NOTIFY rowsRebuilt)

public:
    enum Role {
        AccountIdRole = Qt::UserRole + 1,
        KindRole,
        LabelRole,
        SummaryRole,
        UsedByRole,
        AccountRole,
        // "Account not found or credentials missing" for an account whose
        // credentials this device's keychain does not hold; else empty.
        CredentialsNoteRole,
    };

    explicit AccountsViewModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    AccountsSingleton* accounts() const { return accounts_.data(); }
    void setAccounts(AccountsSingleton* accounts);
    PairingsSingleton* pairings() const { return pairings_.data(); }
    void setPairings(PairingsSingleton* pairings);
    QString summaryText() const { return summaryText_; }
    int count() const { return static_cast<int>(rows_.size()); }

    // The message for a failed removal: the localized text of the error's
    // first line.
    Q_INVOKABLE QString failureText(const QString& error) const;

signals:
    void accountsChanged();
    void pairingsChanged();
    void rowsRebuilt();

private:
    struct Row {
        QString accountId;
        QString kind;
        QString label;
        QString summary;
        QString usedBy;
        QVariantMap account;
        QString credentialsNote;
    };

    void rebuild() override;

    QPointer<AccountsSingleton> accounts_;
    QMetaObject::Connection accountsConnection_;
    QPointer<PairingsSingleton> pairings_;
    QMetaObject::Connection pairingsConnection_;
    std::vector<Row> rows_;
    QString summaryText_;
};

}  // namespace wendlemark
