// The failure of work that needs a pairing's provider when the pairing's
// account is not stored or the keychain holds no item for it (the screens
// show their own message for it).
#pragma once

#include "util/errors.h"

namespace wendlemark {

class MissingCredentials : public StateError {
public:
    MissingCredentials() : StateError("The account's credentials are missing") {}
};

}  // namespace wendlemark
