#pragma once

#include <cstdint>
#include <string>

#include "filter/filter_rule.h"

namespace wendlemark {

// One stored filter rule of a pairing.
struct FilterRuleRecord {
    std::string id;  // "<pairingId>:recommended:<index>" for the rules a new pairing gets
    std::string pairingId;
    std::int64_t position = 0;  // zero-based place in the pairing's ordered list
    FilterRule rule;
};

}  // namespace wendlemark
