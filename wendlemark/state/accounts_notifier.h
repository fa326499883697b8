// The storage accounts: their rows in the application database and their
// credentials in the keychain, changed only through this notifier.
#pragma once

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/account.h"
#include "data/app_database.h"
#include "data/field_values.h"
#include "data/secrets.h"
#include "services/sync/account_refusal.h"
#include "state/serial_task_queue.h"
#include "util/errors.h"

namespace wendlemark {

// An account that stored pairings still use cannot be removed; the accounts
// screen turns the count into its own message.
class AccountInUse : public Exception {
public:
    explicit AccountInUse(std::int64_t pairingCount);
    std::int64_t pairingCount() const noexcept { return pairingCount_; }

private:
    std::int64_t pairingCount_;
};

// Whether this device's keychain holds an account's credentials: an account
// imported with a setup has none until the user enters them.
enum class CredentialsState {
    unknown,  // not read yet, or the keychain could not be read
    stored,   // the account's item is in the keychain
    missing,  // the keychain has no item for the account
};

// Main thread only. The state is the stored accounts, ordered by label, and
// changes only after a successful write. The operations that touch the
// keychain are asynchronous and run one at a time, in the order they were
// asked for: an update's read-merge-write of an item can never interleave
// with a removal of the same item. Failures reach the caller through the
// future; nothing is thrown into the event loop.
class AccountsNotifier : public QObject {
    Q_OBJECT

public:
    // throw what AppDatabase::listAccounts throws
    AccountsNotifier(AppDatabase& database, SecretsStore secrets, QObject* parent = nullptr);

    const std::vector<Account>& state() const noexcept { return state_; }

    // Writes the keychain item of the account's id (the non-empty values;
    // "{}" when none is), then inserts the row and reloads. When the insert
    // fails, the new item is deleted again (best effort) before the insert's
    // error passes on: no credential stays behind without its account.
    QFuture<void> add(const Account& account, const FieldValues& secrets);
    // Drops the empty values (not trimmed); when any remain, lays them over
    // the stored item (an empty one when there is none) and writes it back,
    // so a field left empty keeps its stored value and keys the form does
    // not send stay. Then updates the row and reloads. An id that is not
    // stored fails with the state error "No element" before anything is
    // written.
    QFuture<void> update(const Account& account, const FieldValues& secrets);
    // Fails with AccountInUse (counted in the database, not the state) while
    // pairings use the account; otherwise deletes the row, then the keychain
    // item, and reloads, also when deleting the item failed (whose error then
    // passes on).
    QFuture<void> remove(const std::string& id);

    // The state read afresh from the database.
    // throw what AppDatabase::listAccounts throws
    const std::vector<Account>& reload();

    // The stored account of that id in the state, or null.
    const Account* find(const std::string& id) const;

    // What is known of the account's keychain item: unknown until
    // watchCredentials() has read it, then kept up to date by add, update
    // (with a secret given) and remove.
    CredentialsState credentials(const std::string& accountId) const;
    // Reads the keychain item of every account not read yet, and from now
    // on of every account a reload brings (a setup import); each answer is
    // published through credentialsChanged. A keychain that cannot be read
    // leaves the account unknown (logged). The screens call it when they
    // first show the accounts, so that start-up asks the keychain nothing.
    void watchCredentials();

    // What the storage last answered the account, when that was a refusal
    // of its credentials or its host key; none while the last thing it did
    // (a connection test, a run or preview of a pairing on it) was not
    // refused. Known for this session, and from the newest run's report at
    // start-up. A change is published through credentialsChanged.
    std::optional<AccountRefusal> refusal(const std::string& accountId) const;
    // The outcome of something the account did: its failure's error text,
    // none for a success.
    void recordOutcome(const std::string& accountId, const std::optional<std::string>& failure);
    // The outcome of a connection test of the account form's values. A
    // stored account (its id given) takes it at once; a new one takes it
    // when add() stores an account of the same kind and settings.
    void recordTest(const Account& tested, const std::optional<std::string>& failure);

signals:
    // After every reload.
    void changed();
    // What credentials() answers changed for at least one account.
    void credentialsChanged();

private:
    QFuture<void> addNow(const Account& account, const FieldValues& secrets);
    QFuture<void> updateNow(const Account& account, const FieldValues& secrets);
    QFuture<void> removeNow(const std::string& id);

    void readCredentials();
    void setCredentials(const std::string& accountId, CredentialsState state);

    AppDatabase& database_;
    SecretsStore secrets_;
    std::vector<Account> state_;
    SerialTaskQueue queue_{this};

    // Per account id: what its item's last known state is, and a count of
    // the changes made to it, so that a read that was asked for before a
    // write and answers after it changes nothing.
    struct Credentials {
        CredentialsState state = CredentialsState::unknown;
        std::uint64_t changes = 0;
        bool reading = false;
    };
    std::map<std::string, Credentials> credentials_;
    bool watchingCredentials_ = false;
    std::map<std::string, AccountRefusal> refusals_;
    // The last test of values not yet stored as an account.
    struct NewAccountTest {
        Account tested;
        std::optional<std::string> failure;
    };
    std::optional<NewAccountTest> newAccountTest_;
};

}  // namespace wendlemark
