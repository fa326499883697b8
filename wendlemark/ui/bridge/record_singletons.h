// The singletons Settings, Accounts and Pairings of the module
// Wendlemark.State: the stored records as typed values (the settings, one
// object per stored account or pairing) and as lists of maps (ui/bridge/
// state_maps.h), replaced as a whole when their notifier changes, and the
// notifiers' operations. Synchronous operations answer {ok, value, error};
// asynchronous ones call a callback once with it. Nothing thrown reaches
// QML. No secret is ever handed out: account maps hold settings only, and
// the secrets a form sends go straight to the notifier.
//
// Main thread only; the state must outlive them.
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
#include "services/sync/account_refusal.h"
#include "state/keyed_objects.h"
#include "ui/bridge/account_value.h"
#include "ui/bridge/app_settings_value.h"
#include "ui/bridge/pairing_value.h"

namespace wendlemark {

class AppState;

class SettingsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
    Q_PROPERTY(wendlemark::AppSettingsValue value READ value NOTIFY valueChanged)

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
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

class AccountsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Accounts)
    QML_SINGLETON
    Q_PROPERTY(QVariantList list READ list NOTIFY listChanged)
    Q_PROPERTY(QVariantList descriptors READ descriptors CONSTANT)

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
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
    // The storage's refusal of the account's credentials or host key, when
    // that was the last thing it answered.
    std::optional<AccountRefusal> refusal(const std::string& accountId) const;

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

// One stored pairing (`value`), following the pairing list. Once the
// pairing is removed, `stored` turns false at once (the object itself goes
// from the event loop) and `value` stays the last record.
class PairingRecordObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pairings.of(id) answers them")
    Q_PROPERTY(QString pairingId READ pairingId CONSTANT)
    Q_PROPERTY(wendlemark::PairingValue value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool stored READ stored NOTIFY storedChanged)

public:
    PairingRecordObject(AppState& state, QString pairingId, QObject* parent = nullptr);

    QString pairingId() const { return pairingId_; }
    PairingValue value() const { return value_; }
    bool stored() const { return stored_; }

    // Reads the stored record again; announces a change.
    void take();

signals:
    void valueChanged();
    void storedChanged();

private:
    AppState& state_;
    QString pairingId_;
    PairingValue value_;
    bool stored_ = true;
};

class PairingsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Pairings)
    QML_SINGLETON
    Q_PROPERTY(QVariantList list READ list NOTIFY listChanged)

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
    static PairingsSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit PairingsSingleton(AppState& state, QObject* parent = nullptr);

    // Converted for QML when first read after a change: the first screen
    // reads the pairings through the pairings model, not this list.
    QVariantList list() const;

    // The same pairings for C++ readers, without the conversion.
    const std::vector<Pairing>& records() const;

    // The pairing map, or undefined.
    Q_INVOKABLE QVariant byId(const QString& id) const;
    // The object of a stored pairing (kept by the bridge while the pairing
    // is stored), else null.
    Q_INVOKABLE wendlemark::PairingRecordObject* of(const QString& id);
    Q_INVOKABLE QVariantMap add(const QVariantMap& pairing);
    Q_INVOKABLE QVariantMap update(const QVariantMap& pairing);
    Q_INVOKABLE QVariantMap pause(const QString& id);
    Q_INVOKABLE QVariantMap resume(const QString& id);
    Q_INVOKABLE QVariantMap setConcurrency(const QString& id, double concurrency);
    Q_INVOKABLE void remove(const QString& id, const QJSValue& callback);

signals:
    void listChanged();
    // After each remove, before its callback.
    void removeFinished(const QString& id, bool ok);

private:
    AppState& state_;
    KeyedObjects<PairingRecordObject> objects_;
    mutable QVariantList list_;
    mutable bool listStale_ = true;
};

}  // namespace wendlemark
