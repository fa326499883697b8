// What a stored pairing becomes for one run of the engine: the same mapping
// for a desktop run's worker and for the mobile background pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/account.h"
#include "data/field_values.h"
#include "data/filter_rule_record.h"
#include "data/pairing.h"
#include "model/pairing_config.h"
#include "model/sync_direction.h"
#include "services/sync/provider_factory.h"

namespace wendlemark {

// The direction a stored text names; `push` for any text that names none,
// so an unknown direction never pulls or deletes locally.
SyncDirection runDirectionFor(const std::string& directionText);

// The engine's number of transfer tasks: the stored value when it is 1, 2, 4
// or 8, else 4.
int runConcurrencyFor(std::int64_t storedConcurrency);

// The pairing's id and folder, its direction, the rule of every stored record
// in stored order (disabled ones too: the evaluator skips them) and the
// device name that names conflict copies.
PairingConfig pairingConfigFor(const Pairing& pairing, const std::vector<FilterRuleRecord>& rules,
                               const std::string& deviceName);

// How the pairing reaches its account's storage: the account's kind and
// settings, the credentials read from its keychain item, and the pairing's
// remote folder.
ProviderSpec providerSpecFor(const Account& account, const FieldValues& secrets,
                             const Pairing& pairing);

}  // namespace wendlemark
