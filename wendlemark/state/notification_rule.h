// Which notification, if any, follows a background run: decided from the
// pairing's status right after the run, before the next request of the
// coordinator's chain starts.
#pragma once

#include <QFuture>
#include <cstdint>
#include <optional>
#include <string>

#include "services/shell/sync_notifications.h"
#include "services/sync/pairing_status.h"

namespace wendlemark {

enum class RunNotificationKind { completed, needsAttention, failed };

struct RunNotification {
    RunNotificationKind kind;
    // completed: the number of files transferred.
    std::int64_t filesTransferred = 0;
    // failed: the error text to show.
    std::string errorText;
};

// The decision table:
//   StatusError                       failed, with the status's message
//   StatusAttention                   needs attention
//   StatusIdle, report ok, files > 0  completed, with the count
//   StatusIdle, report failed/partial failed, with the first failure's
//                                     message, "Unknown error" without one
//   StatusIdle, report attention      needs attention
//   anything else                     none (ok with nothing transferred,
//                                     no report, a run still syncing)
std::optional<RunNotification> notificationAfterRun(const PairingStatus& status);

// Hands the notification to the service, named after the pairing.
QFuture<void> showRunNotification(SyncNotifications& notifications, const std::string& pairingName,
                                  const RunNotification& notification);

}  // namespace wendlemark
