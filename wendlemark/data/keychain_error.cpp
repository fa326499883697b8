/*
 * Builds the keychain error's texts, falling back to a fixed description by code when the message
 * is empty.
 */
#include "data/keychain_error.h"

namespace wendlemark {
namespace {

// What to say when the keychain gives a code without a message of its own.
std::string describe(int code) {
    switch (code) {
        case 1:
            return "No such keychain item";
        case 2:
            return "Could not delete the keychain item";
        case 3:
            return "Keychain access denied by the user";
        case 4:
            return "Keychain access denied";
        case 5:
            return "No keychain service is available";
        case 6:
            return "The keychain is not supported on this platform";
        default:
            return "Keychain error";
    }
}

std::string messageOrDescription(int code, const std::string& message) {
    return message.empty() ? describe(code) : message;
}

}  // namespace

// The base gets two texts: for code 3 and an empty message, the first is the type name followed by
// "(3): Keychain access denied by the user", the second the description alone. The numeric code is
// kept beside them.
KeychainError::KeychainError(int code, const std::string& message)
    : Error(std::string(kKeychainErrorType) + "(" + std::to_string(code) +
                "): " + messageOrDescription(code, message),
            messageOrDescription(code, message)),
      code_(code) {}

}  // namespace wendlemark
