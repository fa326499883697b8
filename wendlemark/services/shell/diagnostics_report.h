// The plain-text report a user copies for support: the application's
// version, the system, the storage kinds in use, the number of pairings and
// the kinds of error the pairings show now. It names no path, account,
// address, error text or credential: an error is reduced to its category.
// Fixed English, never localized.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/account.h"
#include "data/pairing.h"
#include "data/provider_kinds.h"
#include "services/sync/pairing_status.h"

namespace wendlemark {

// Six lines joined by line feeds, none after the last:
//   Wendlemark diagnostics
//   App version: <appVersion>
//   OS: <platformKey()>
//   Provider: <distinct kinds in order of first appearance, ", "-joined, or none>
//   Pairings: <pairingCount>
//   Errors: <distinct categories of errorTexts in order of first appearance, or none>
// A category is the first of "network", "credentials", "files",
// "configuration" whose words the lower-cased text contains, else "other".
std::string buildDiagnostics(std::string_view appVersion,
                             const std::vector<std::string>& errorTexts, std::size_t pairingCount,
                             const std::vector<ProviderKind>& kinds);

// The same for the current state: the kinds of `accounts` in their order,
// the number of `pairings`, and the messages of those pairings whose status
// in `statuses` (by pairing id) is StatusError, in pairing order.
std::string buildDiagnostics(std::string_view appVersion, const std::vector<Account>& accounts,
                             const std::vector<Pairing>& pairings,
                             const std::map<std::string, PairingStatus>& statuses);

}  // namespace wendlemark
