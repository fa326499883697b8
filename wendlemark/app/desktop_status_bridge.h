// The tray status bridge: turns the statuses of all pairings into the one
// status the tray menu shows, and passes changes of the launch-at-login
// setting to the shell.
#pragma once

#include <vector>

#include "services/desktop_shell.h"
#include "services/pairing_status.h"

namespace wendlemark {

// No pairings: noPairings. Otherwise the first that holds: any syncing, any
// in attention, any in error (syncFailed); else upToDate. An idle pairing
// whose last report failed counts as up to date: only a StatusError fails.
DesktopStatus desktopStatusOf(const std::vector<PairingStatusKind>& statuses);

}  // namespace wendlemark
