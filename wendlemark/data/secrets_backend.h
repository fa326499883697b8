#pragma once

#include <QFuture>
#include <optional>
#include <string>

#include "data/failed_future.h"

namespace wendlemark {

// Where credential items live: one text per key, all under the application's
// one keychain service. The system keychain is the real one
// (KeychainSecretsBackend); tests use MemorySecretsBackend.
//
// Every operation is asynchronous: it returns at once, and its future is
// fulfilled later by the event loop of the thread that called it (for the
// system keychain, the main thread). A failure of the keychain is stored in
// the future as a KeychainError with the keychain's own code and message.
class SecretsBackend {
public:
    virtual ~SecretsBackend() = default;

    // The item's text, or none when the keychain has no item of that key.
    virtual QFuture<std::optional<std::string>> read(const std::string& key) = 0;
    // Stores the text as the item of that key, replacing any earlier item.
    virtual QFuture<void> write(const std::string& key, const std::string& text) = 0;
    // Removes the item of that key; a key without an item is no error.
    virtual QFuture<void> remove(const std::string& key) = 0;
};

}  // namespace wendlemark
