/*
 * Turns a pairing's status into at most one notification, then routes that notification to the
 * matching service call. The first function only decides and touches no service. The second goes
 * by the kind alone, reading the count just for completed and the text just for failed.
 */
#include "state/notification_rule.h"

#include "services/overloaded.h"
#include "util/errors.h"

namespace wendlemark {

std::optional<RunNotification> notificationAfterRun(const PairingStatus& status) {
    using Kind = RunNotificationKind;
    // std::visit needs the same return type from every lambda, hence the explicit one on each: a
    // bare nullopt would deduce a type of its own.
    return std::visit(
        Overloaded{
            [](const StatusError& error) -> std::optional<RunNotification> {
                return RunNotification{Kind::failed, 0, error.message};
            },
            [](const StatusAttention&) -> std::optional<RunNotification> {
                return RunNotification{Kind::needsAttention, 0, {}};
            },
            [](const StatusSyncing&) -> std::optional<RunNotification> { return std::nullopt; },
            [](const StatusIdle& idle) -> std::optional<RunNotification> {
                if (!idle.lastReport)
                    return std::nullopt;
                const SyncReport& report = *idle.lastReport;
                switch (report.status) {
                    case SyncStatus::ok:
                        // 0 files gives no notification, 3 files gives completed with 3.
                        if (report.filesTransferred > 0)
                            return RunNotification{Kind::completed, report.filesTransferred, {}};
                        return std::nullopt;
                    case SyncStatus::failed:
                    case SyncStatus::partial:
                        // A partial run counts as failed whatever it moved: 5 files and two
                        // failures give count 0 and the first failure's message. The empty check
                        // comes first because front() needs an element.
                        return RunNotification{Kind::failed, 0,
                                               report.failures.empty()
                                                   ? std::string(error_markers::kUnknownErrorText)
                                                   : report.failures.front().message};
                    case SyncStatus::attention:
                        return RunNotification{Kind::needsAttention, 0, {}};
                }
                // Every case above returns, so only a status value outside them gets here.
                return std::nullopt;
            },
        },
        status);
}

QFuture<void> showRunNotification(SyncNotifications& notifications, const std::string& pairingName,
                                  const RunNotification& notification) {
    switch (notification.kind) {
        case RunNotificationKind::completed:
            return notifications.showCompleted(pairingName, notification.filesTransferred);
        case RunNotificationKind::needsAttention:
            return notifications.showNeedsAttention(pairingName);
        case RunNotificationKind::failed:
            return notifications.showSyncFailure(pairingName, notification.errorText);
    }
    // A kind outside the cases shows nothing and gives an already finished future, so a waiting
    // caller still goes on.
    return QtFuture::makeReadyFuture();
}

}  // namespace wendlemark
