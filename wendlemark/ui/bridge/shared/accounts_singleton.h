// The singleton Accounts of the module Wendlemark.State: the stored
// accounts as lists of maps (ui/bridge/shared/state_maps.h) and one object
// per account, replaced as a whole when the notifier changes, and the
// notifier's operations. Asynchronous operations call a callback once with
// {ok, value, error}. Nothing thrown reaches QML. No secret is ever handed
// out: account maps hold settings only, and the secrets a form sends go
// straight to the notifier.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <map>
#include <stop_token>
#include <vector>

#include "data/account.h"
#include "state/keyed_objects.h"
#include "ui/bridge/shared/account_record_object.h"
#include "ui/bridge/shared/account_value.h"

namespace wendlemark {

class AppState;

class AccountsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Accounts)
    QML_SINGLETON
    Q_PROPERTY(QVariantList list READ list NOTIFY listChanged)
    Q_PROPERTY(QVariantList descriptors READ descriptors CONSTANT)

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static AccountsSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit AccountsSingleton(AppState& state, QObject* parent = nullptr);

    // The account maps, each with "credentials": "stored", "missing" or
    // "unknown" (whether this device's keychain holds its item). The first
    // read starts reading the keychain items, so that start-up asks the
    // keychain nothing before the accounts are shown.
    QVariantList list();
    QVariantList descriptors() const { return descriptors_; }

    // The same accounts for C++ readers (the accounts section's and the
    // pairing form's models), without the conversion, and with the same
    // first read of the keychain items; listChanged() tells of a new value.
    std::vector<AccountValue> values();

    // The account map (with "credentials" as in list), or undefined.
    Q_INVOKABLE QVariant byId(const QString& id) const;
    // The object of a stored account (kept by the bridge while the account
    // is stored), else null. Reads no keychain item: its credentials stay
    // "unknown" until the account list is first read.
    Q_INVOKABLE wendlemark::AccountRecordObject* of(const QString& id);
    // `secrets`: field id -> typed text; empty values keep the stored ones
    // (update) or are left out (add).
    Q_INVOKABLE void add(const QVariantMap& account, const QVariantMap& secrets,
                         const QJSValue& callback);
    Q_INVOKABLE void update(const QVariantMap& account, const QVariantMap& secrets,
                            const QJSValue& callback);
    // Refused with {ok: false, error, inUse: n} while n pairings use it.
    Q_INVOKABLE void remove(const QString& id, const QJSValue& callback);
    // A connection test of the settings and typed secrets of a form; for a
    // stored account (`accountId` not empty) its stored secrets fill in the
    // fields left empty, in C++: they never reach QML. value: true. Answers
    // the test's number for cancelConnectionTest. `trustedHostKey`: the
    // SHA-256 fingerprint of an SSH host key the user has just confirmed
    // ("" for none), which the test stores when the server shows it.
    Q_INVOKABLE int testConnection(const QString& kind, const QVariantMap& settings,
                                   const QVariantMap& secrets, const QString& accountId,
                                   const QJSValue& callback,
                                   const QString& trustedHostKey = QString());
    // Checks only an SFTP server's host key against this device's store
    // (storing `trustedHostKey` when the server shows it): no credential is
    // sent. Nothing to check for the other kinds. The callback and the
    // answer as for testConnection.
    Q_INVOKABLE int checkHostKey(const QString& kind, const QVariantMap& settings,
                                 const QString& trustedHostKey, const QJSValue& callback);
    // Stops the test of that number promptly, also while a silent server
    // keeps it waiting (one still reading the stored secrets tests nothing);
    // its callback then fails with the cancellation. Nothing for a test that
    // has ended or an unknown number.
    Q_INVOKABLE void cancelConnectionTest(int test);

signals:
    void listChanged();

private:
    QVariantMap mapOf(const Account& account) const;
    void rebuildList();
    void watchCredentials();

    AppState& state_;
    KeyedObjects<AccountRecordObject> objects_;
    QVariantList list_;
    bool credentialsWatched_ = false;
    QVariantList descriptors_;
    // The stop of each connection test under way, by its number.
    std::map<int, std::stop_source> connectionTests_;
    int nextConnectionTest_ = 1;
};

}  // namespace wendlemark
