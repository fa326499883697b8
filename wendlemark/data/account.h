#pragma once

#include <map>
#include <string>

#include "data/provider_kinds.h"

namespace wendlemark {

// One storage account. Holds no secret: credentials live in the keychain under
// the account's id.
struct Account {
    std::string id;
    std::string label;  // account lists are ordered by it
    ProviderKind kind = ProviderKind::s3;
    // Non-secret field values keyed by the kind's field ids; numbers and
    // switches are text too ("443", "true").
    std::map<std::string, std::string> settings;
};

}  // namespace wendlemark
