#pragma once

#include <string_view>

#include "data/secrets_backend.h"

namespace wendlemark {

// The one service name under which every item of the application is filed
// (with the Secret Service: attribute "server"; the item key is "user").
inline constexpr std::string_view kKeychainServiceName = "wendlemark";

// The system keychain through qtkeychain: generic password items of the
// user's default (login) keychain. There is no insecure fallback: when no
// keychain service can be reached every operation fails with the keychain's
// error, and nothing is ever written to a plain file.
//
// Must be used from the thread that runs the application's event loop; a
// call from any other thread fails with a StateError.
class KeychainSecretsBackend final : public SecretsBackend {
public:
    QFuture<std::optional<std::string>> read(const std::string& key) override;
    QFuture<void> write(const std::string& key, const std::string& text) override;
    QFuture<void> remove(const std::string& key) override;
};

}  // namespace wendlemark
