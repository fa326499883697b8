#pragma once

#include <QFuture>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/field_values.h"
#include "data/secrets_backend.h"

namespace wendlemark {

// The only component that writes, reads and removes account credentials.
// Each account has one keychain item, "account." + the account id, holding
// all its secret field values as one compact JSON object in the order they
// were given. The store holds no state of its own; copies share the backend.
//
// Every operation answers through a QFuture that the keychain fulfils later
// on the calling thread's event loop (the main thread). Continue with
// `.then(context, ...)` and handle failures with `.onFailed(context, ...)`.
// Never block on an unfinished future on the main thread (waitForFinished(),
// result()): the keychain answers through that thread's event loop, so the
// wait would never end.
//
// Failures: a KeychainError with the keychain's code and message; a
// FormatError for an item that cannot be decoded. No error text, and no log
// line, ever contains a secret value.
class SecretsStore {
public:
    explicit SecretsStore(std::shared_ptr<SecretsBackend> backend);

    // The keychain key of an account's item.
    static std::string itemKey(std::string_view accountId);

    // Stores the non-empty values as the account's item, replacing any earlier
    // item as a whole; all-empty values store "{}". Completes when the
    // keychain has stored the item.
    QFuture<void> saveSecret(const std::string& accountId, const FieldValues& values) const;
    // The account's values, or none when it has no item. Members of the item
    // that are not JSON strings are skipped. An item that is not a JSON object
    // fails with a FormatError and is left as it is.
    QFuture<std::optional<FieldValues>> readSecret(const std::string& accountId) const;
    // Removes the account's item; no item is no error.
    QFuture<void> deleteSecret(const std::string& accountId) const;

    // The item text for these values, and the values of an item text.
    // throw ArgumentError (a value that is not UTF-8), FormatError (decode)
    static std::string encodeItem(const FieldValues& values);
    static FieldValues decodeItem(std::string_view key, std::string_view text);

private:
    std::shared_ptr<SecretsBackend> backend_;
};

}  // namespace wendlemark
