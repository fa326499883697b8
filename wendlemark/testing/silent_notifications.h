// Notifications that show nothing and always succeed: for the tests and
// benchmarks that build an application state but look at no notification.
#pragma once

#include <QFuture>
#include <cstdint>
#include <string>

#include "services/shell/sync_notifications.h"

namespace wendlemark::testkit {

class SilentNotifications final : public SyncNotifications {
public:
    QFuture<void> showCompleted(const std::string&, std::int64_t) override { return done(); }
    QFuture<void> showNeedsAttention(const std::string&) override { return done(); }
    QFuture<void> showSyncFailure(const std::string&, const std::string&) override {
        return done();
    }

private:
    static QFuture<void> done() { return QtFuture::makeReadyFuture(); }
};

}  // namespace wendlemark::testkit
