/*
 * Translates stored pairing and account records into the engine's input by plain copying,
 * replacing an unrecognised direction or concurrency with a default.
 */
#include "services/sync/pairing_run_config.h"

namespace wendlemark {

SyncDirection runDirectionFor(const std::string& directionText) {
    return syncDirectionFromName(directionText).value_or(SyncDirection::push);
}

int runConcurrencyFor(std::int64_t storedConcurrency) {
    // A stored 3, 0 or -1 gives 4. Only the four listed values reach the cast, so narrowing from
    // 64 bits cannot change them.
    switch (storedConcurrency) {
        case 1:
        case 2:
        case 4:
        case 8:
            return static_cast<int>(storedConcurrency);
        default:
            return 4;
    }
}

PairingConfig pairingConfigFor(const Pairing& pairing, const std::vector<FilterRuleRecord>& rules,
                               const std::string& deviceName) {
    PairingConfig config;
    config.pairingId = pairing.id;
    config.localPath = pairing.localPath;
    config.direction = runDirectionFor(pairing.direction);
    config.rules.reserve(rules.size());
    for (const auto& record : rules)
        config.rules.push_back(record.rule);
    config.deviceName = deviceName;
    return config;
}

// The spec's trustedHostKey stays unset, so a provider built from this result is given no newly
// confirmed SFTP key.
ProviderSpec providerSpecFor(const Account& account, const FieldValues& secrets,
                             const Pairing& pairing) {
    ProviderSpec spec;
    spec.kind = account.kind;
    for (const auto& [id, value] : account.settings)
        spec.settings.set(id, value);
    spec.secrets = secrets;
    spec.remotePrefix = pairing.remotePrefix;
    return spec;
}

}  // namespace wendlemark
