/*
 * Keeps the stored accounts, their database rows and their keychain items in step, and tracks
 * which accounts are known to have credentials on this device. The public add, update and remove
 * put a task on one serial queue, so its checks and writes see what the task before it left
 * behind. A task answers through a promise that settles after the row, the keychain item and the
 * in-memory list have been dealt with. Keychain reads for watchCredentials run outside that queue,
 * and a change count per account decides whether their answers still hold.
 */
#include "state/accounts_notifier.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <utility>

#include "services/async_steps.h"
#include "state/state_log.h"
#include "state/state_messages.h"

namespace wendlemark {

namespace steps = async_steps;

AccountInUse::AccountInUse(std::int64_t pairingCount)
    : Exception("Account is still used by " + std::to_string(pairingCount) + " pairing(s)"),
      pairingCount_(pairingCount) {}

AccountsNotifier::AccountsNotifier(AppDatabase& database, SecretsStore secrets, QObject* parent)
    : QObject(parent),
      database_(database),
      secrets_(std::move(secrets)),
      state_(database_.listAccounts()) {}

// The list is replaced before changed() goes out, so a listener reads the new accounts. When the
// database throws, the old list stays and no signal is sent. Replacing the list invalidates
// pointers that find() gave out earlier.
const std::vector<Account>& AccountsNotifier::reload() {
    state_ = database_.listAccounts();  // throw SqliteError, FormatError
    emit changed();
    if (watchingCredentials_)
        readCredentials();
    return state_;
}

// Looks up without inserting, so asking about an id that was never read or written leaves no entry
// behind.
CredentialsState AccountsNotifier::credentials(const std::string& accountId) const {
    const auto it = credentials_.find(accountId);
    return it == credentials_.end() ? CredentialsState::unknown : it->second.state;
}

void AccountsNotifier::watchCredentials() {
    if (watchingCredentials_)
        return;
    watchingCredentials_ = true;
    readCredentials();
}

// Asks for the items whose state is unknown and that have no read under way, so repeated reloads
// do not pile up reads of one item. An account whose read failed is unknown again and gets another
// try at the next reload.
void AccountsNotifier::readCredentials() {
    for (const Account& account : state_) {
        Credentials& entry = credentials_[account.id];
        if (entry.state != CredentialsState::unknown || entry.reading)
            continue;
        entry.reading = true;
        // The id is copied because the answer comes from the event loop, when a reload may have
        // replaced the list that `account` refers to.
        const std::string id = account.id;
        const std::uint64_t changes = entry.changes;
        whenFinished(secrets_.readSecret(id), this,
                     [this, id, changes](QFuture<std::optional<FieldValues>> done) {
                         Credentials& read = credentials_[id];
                         read.reading = false;
                         // Example: the read is asked for at count 0, then an add stores the item
                         // and raises the count to 1; the late answer still carries 0 and is
                         // dropped.
                         if (read.changes != changes)
                             return;  // written or removed meanwhile: that counts
                         try {
                             const bool stored = resultOrCancelled(done).has_value();
                             setCredentials(
                                 id, stored ? CredentialsState::stored : CredentialsState::missing);
                         } catch (const std::exception& e) {
                             qCWarning(lcState).noquote()
                                 << "the keychain item of account" << QString::fromStdString(id)
                                 << "could not be read:" << QString::fromStdString(errorText(e));
                         }
                     });
    }
}

void AccountsNotifier::setCredentials(const std::string& accountId, CredentialsState state) {
    Credentials& entry = credentials_[accountId];
    // Counted even when the state stays the same: removing an account that is still unknown leaves
    // it unknown, yet a read already under way must not mark it stored afterwards.
    ++entry.changes;
    if (entry.state == state)
        return;
    entry.state = state;
    emit credentialsChanged();
}

// The pointer leads into the current list and holds until the next reload; code that waits for a
// future must copy the account first.
const Account* AccountsNotifier::find(const std::string& id) const {
    const auto it = std::find_if(state_.begin(), state_.end(),
                                 [&id](const Account& account) { return account.id == id; });
    return it == state_.end() ? nullptr : &*it;
}

QFuture<void> AccountsNotifier::add(const Account& account, const FieldValues& secrets) {
    // The task owns copies of its arguments, since it may start long after the caller's objects
    // are gone.
    return queue_.enqueue([this, account, secrets] { return addNow(account, secrets); });
}

QFuture<void> AccountsNotifier::update(const Account& account, const FieldValues& secrets) {
    return queue_.enqueue([this, account, secrets] { return updateNow(account, secrets); });
}

QFuture<void> AccountsNotifier::remove(const std::string& id) {
    return queue_.enqueue([this, id] { return removeNow(id); });
}

QFuture<void> AccountsNotifier::addNow(const Account& account, const FieldValues& secrets) {
    // Checked before the keychain is touched. With a duplicate id, saving would overwrite the
    // existing account's item, and the clean-up after the failed insert would then delete it.
    for (const Account& stored : database_.listAccounts()) {  // throw SqliteError
        if (stored.id == account.id)
            throw StateError(std::string(state_messages::kAccountAlreadyStored));
    }
    auto promise = steps::startPromise<void>();
    steps::then(secrets_.saveSecret(account.id, secrets), this, promise, [this, account, promise] {
        try {
            database_.insertAccount(account);  // throw ArgumentError, SqliteError
        } catch (...) {
            // Take the new item back before the insert's error passes on.
            std::exception_ptr insertError = std::current_exception();
            whenFinished(secrets_.deleteSecret(account.id), this,
                         [promise, insertError, id = account.id](QFuture<void> done) {
                             try {
                                 resultOrCancelled(done);
                             } catch (const std::exception& e) {
                                 qCWarning(lcState).noquote()
                                     << "the keychain item of account" << QString::fromStdString(id)
                                     << "could not be removed after its insert failed:"
                                     << QString::fromStdString(errorText(e));
                             }
                             steps::fail(promise, insertError);
                         });
            return;
        }
        // Reached only after the insert went through, so an add that was taken back never shows as
        // stored.
        setCredentials(account.id, CredentialsState::stored);
        reload();  // throw SqliteError
        steps::succeed(promise);
    });
    return promise->future();
}

QFuture<void> AccountsNotifier::updateNow(const Account& account, const FieldValues& secrets) {
    // Looked up when the task's turn comes, so an update queued behind a removal of the same
    // account fails here.
    if (!find(account.id))
        throw StateError(std::string(state_messages::kNoElement));
    FieldValues given;
    for (const auto& [id, value] : secrets) {
        if (!value.empty())
            given.set(id, value);
    }
    auto promise = steps::startPromise<void>();
    auto store = [this, account, promise] {
        database_.updateAccount(account);  // throw ArgumentError, SqliteError
        reload();                          // throw SqliteError
        steps::succeed(promise);
    };
    // Without a new secret the keychain is not asked at all, so a label can be changed while the
    // keychain is unavailable.
    if (given.empty()) {
        steps::guarded(promise, store);
        return promise->future();
    }
    steps::then(secrets_.readSecret(account.id), this, promise,
                [this, account, given, promise, store](std::optional<FieldValues> stored) {
                    // Example: with a=1 and b=2 stored and b=3 given, the item written back holds
                    // a=1 and b=3.
                    FieldValues merged = stored.value_or(FieldValues{});
                    for (const auto& [id, value] : given)
                        merged.set(id, value);
                    steps::then(secrets_.saveSecret(account.id, merged), this, promise,
                                [this, id = account.id, store] {
                                    // Set before the row is updated, because the item is in the
                                    // keychain even if the database then refuses the row.
                                    setCredentials(id, CredentialsState::stored);
                                    store();
                                });
                });
    return promise->future();
}

QFuture<void> AccountsNotifier::removeNow(const std::string& id) {
    std::int64_t users = 0;
    for (const Pairing& pairing : database_.listPairings()) {  // throw SqliteError
        if (pairing.accountId == id)
            ++users;
    }
    if (users > 0)
        throw AccountInUse(users);
    // The row goes first: if the database refuses, the item has not been touched and the account
    // keeps its credentials.
    database_.deleteAccount(id);  // throw SqliteError
    auto promise = steps::startPromise<void>();
    whenFinished(secrets_.deleteSecret(id), this, [this, id, promise](QFuture<void> done) {
        // Runs whether or not the deletion worked, and raises the change count so that a read
        // begun before the removal cannot bring the state back.
        setCredentials(id, CredentialsState::unknown);
        // The row is gone either way: the list shows that before any error
        // of the keychain passes on.
        std::exception_ptr keychainError;
        try {
            resultOrCancelled(done);
        } catch (...) {
            keychainError = std::current_exception();
        }
        steps::guarded(promise, [&] {
            reload();  // throw SqliteError
            if (keychainError)
                std::rethrow_exception(keychainError);
            steps::succeed(promise);
        });
    });
    return promise->future();
}

}  // namespace wendlemark
