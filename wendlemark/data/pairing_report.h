#pragma once

#include <string>

#include "model/sync_report.h"

namespace wendlemark {

// One row of the activity log across all pairings.
struct PairingReport {
    std::string pairingId;
    SyncReport report;
};

}  // namespace wendlemark
