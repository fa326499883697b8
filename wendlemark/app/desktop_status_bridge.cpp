#include "app/desktop_status_bridge.h"

#include <algorithm>

namespace wendlemark {

DesktopStatus desktopStatusOf(const std::vector<PairingStatusKind>& statuses) {
    if (statuses.empty())
        return DesktopStatus::noPairings;
    const auto any = [&statuses](PairingStatusKind kind) {
        return std::find(statuses.begin(), statuses.end(), kind) != statuses.end();
    };
    if (any(PairingStatusKind::syncing))
        return DesktopStatus::syncing;
    if (any(PairingStatusKind::attention))
        return DesktopStatus::needsAttention;
    if (any(PairingStatusKind::error))
        return DesktopStatus::syncFailed;
    return DesktopStatus::upToDate;
}

}  // namespace wendlemark
