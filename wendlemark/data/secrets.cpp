/*
 * Turns an account's secret fields into one JSON text and back, and passes that text to the
 * backend under a key derived from the account id. Saving encodes before it calls the backend, so
 * values that cannot be encoded never reach it. Reading decodes in a continuation of the backend's
 * future, so decoding errors arrive through the returned future.
 */
#include "data/secrets.h"

#include <QPromise>
#include <exception>
#include <nlohmann/json.hpp>

#include "util/errors.h"

namespace wendlemark {
namespace {

constexpr std::string_view kAccountKeyPrefix = "account.";

}  // namespace

SecretsStore::SecretsStore(std::shared_ptr<SecretsBackend> backend) : backend_(std::move(backend)) {
    // Tests the member, as the parameter has been moved from; the other methods then use backend_
    // unchecked.
    if (!backend_)
        throw ArgumentError("A secrets store needs a backend");
}

std::string SecretsStore::itemKey(std::string_view accountId) {
    std::string key(kAccountKeyPrefix);
    key += accountId;
    return key;
}

std::string SecretsStore::encodeItem(const FieldValues& values) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [id, value] : values) {
        // An empty password beside a token "x" is left out, giving {"token":"x"}.
        if (!value.empty())
            object[id] = value;
    }
    try {
        // The UTF-8 check happens here: dump() throws a type_error on invalid bytes.
        return object.dump();  // compact: no white space between tokens
    } catch (const nlohmann::json::type_error&) {
        // nlohmann's own message quotes the offending byte of the value.
        throw ArgumentError("Secret values must be UTF-8 text; nothing was stored");
    }
}

FieldValues SecretsStore::decodeItem(std::string_view key, std::string_view text) {
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Only the position: nlohmann's own message quotes the text read so
        // far, which would be secret.
        throw FormatError("The keychain item " + std::string(key) + " is not valid JSON (at byte " +
                          std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception&) {
        // A number beyond a double's range; the message would quote it.
        throw FormatError("The keychain item " + std::string(key) + " is not valid JSON");
    }
    // Texts such as [] or null parse well and are turned away only here.
    if (!json.is_object()) {
        throw FormatError("The keychain item " + std::string(key) + " is not a JSON object");
    }
    FieldValues values;
    for (const auto& [id, value] : json.items()) {
        // From {"a":"x","b":1} only "a" is kept.
        if (value.is_string())
            values.set(id, value.get<std::string>());
    }
    return values;
}

QFuture<void> SecretsStore::saveSecret(const std::string& accountId,
                                       const FieldValues& values) const {
    std::string text;
    try {
        text = encodeItem(values);
    } catch (...) {
        // Hands the error over in the future, so callers handle encoding and keychain failures in
        // one place.
        return failedFuture<void>(std::current_exception());
    }
    return backend_->write(itemKey(accountId), text);
}

QFuture<std::optional<FieldValues>> SecretsStore::readSecret(const std::string& accountId) const {
    const std::string key = itemKey(accountId);
    // A failed read skips this continuation and passes its exception on. The key is captured by
    // copy because the continuation can run after this method has returned.
    return backend_->read(key).then(
        [key](const std::optional<std::string>& text) -> std::optional<FieldValues> {
            // No item gives no value, whereas a stored "{}" gives an empty set of fields.
            if (!text)
                return std::nullopt;
            return decodeItem(key, *text);
        });
}

QFuture<void> SecretsStore::deleteSecret(const std::string& accountId) const {
    return backend_->remove(itemKey(accountId));
}

}  // namespace wendlemark
