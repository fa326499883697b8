#pragma once

#include <string>
#include <string_view>

#include "util/errors.h"

namespace wendlemark {

inline constexpr std::string_view kKeychainErrorType = "KeychainError";

// A failure of the system keychain, passed on as the keychain reported it:
//   "KeychainError(<code>): <message>"
// The code is the keychain library's error number (1 = no such item,
// 5 = no keychain service, 7 = other). Neither part ever carries a secret.
class KeychainError : public Error {
public:
    KeychainError(int code, const std::string& message);

    int code() const noexcept { return code_; }

private:
    int code_;
};

}  // namespace wendlemark
