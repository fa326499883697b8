// The storage accounts: their rows in the application database and their
// credentials in the keychain, changed only through this notifier.
#pragma once

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

#include "data/account.h"
#include "data/app_database.h"
#include "data/field_values.h"
#include "data/secrets.h"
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

signals:
    // After every reload.
    void changed();

private:
    QFuture<void> addNow(const Account& account, const FieldValues& secrets);
    QFuture<void> updateNow(const Account& account, const FieldValues& secrets);
    QFuture<void> removeNow(const std::string& id);

    AppDatabase& database_;
    SecretsStore secrets_;
    std::vector<Account> state_;
    SerialTaskQueue queue_{this};
};

}  // namespace wendlemark
