#pragma once

#include <QFuture>
#include <cstdint>
#include <string>

namespace wendlemark {

// What the notification rule tells the user after a background run. Each
// call completes when the notification has been handed to the system or was
// skipped (notifications off, or not started), and fails when the system did
// not take it. Main thread only.
class SyncNotifications {
public:
    virtual ~SyncNotifications() = default;

    // A run that transferred files.
    virtual QFuture<void> showCompleted(const std::string& pairingName,
                                        std::int64_t filesTransferred) = 0;
    // A run that stopped for approval of its deletes.
    virtual QFuture<void> showNeedsAttention(const std::string& pairingName) = 0;
    // A run that failed; `errorText` is its stored error text, which is shown
    // through the sync-error mapping of the current language.
    virtual QFuture<void> showSyncFailure(const std::string& pairingName,
                                          const std::string& errorText) = 0;
};

}  // namespace wendlemark
