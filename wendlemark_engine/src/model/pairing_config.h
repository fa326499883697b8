#pragma once

#include <string>
#include <vector>

#include "filter/filter_rule.h"
#include "model/sync_direction.h"

namespace wendlemark {

// What one run needs to know about its pairing.
struct PairingConfig {
    std::string pairingId;
    std::string localPath;
    SyncDirection direction = SyncDirection::push;
    std::vector<FilterRule> rules;  // in stored order; empty lets every file through
    std::string deviceName;
};

}  // namespace wendlemark
