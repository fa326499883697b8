// A stored account as the screens read it: a typed value over the record
// (its settings only: no secret is ever in it), copied when read, with
// whether this device's keychain holds the account's credentials. Fields
// have the record's names; the kind reads as its name.
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <utility>

#include "data/account.h"
#include "state/accounts_notifier.h"

namespace wendlemark {

// A default value is no account: every text empty, credentials unknown.
class AccountValue {
    Q_GADGET
    QML_VALUE_TYPE(account)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString label READ label)
    // "webdav", "sftp" or "s3".
    Q_PROPERTY(QString kind READ kind)
    // Field id -> text, as stored.
    Q_PROPERTY(QVariantMap settings READ settings)
    // "stored", "missing" or "unknown" (not read from the keychain yet).
    Q_PROPERTY(QString credentials READ credentials)

public:
    AccountValue() = default;
    AccountValue(Account account, CredentialsState credentials)
        : account_(std::move(account)), credentials_(credentials) {}

    const Account& account() const { return account_; }
    CredentialsState credentialsState() const { return credentials_; }

    QString id() const { return QString::fromStdString(account_.id); }
    QString label() const { return QString::fromStdString(account_.label); }
    QString kind() const;
    QVariantMap settings() const;
    QString credentials() const;

private:
    Account account_;
    CredentialsState credentials_ = CredentialsState::unknown;
};

}  // namespace wendlemark
