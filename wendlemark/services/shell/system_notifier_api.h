#pragma once

#include <QFuture>
#include <QString>
#include <functional>

#include "services/platform/native_notifications.h"
#include "services/shell/localizations_source.h"

namespace wendlemark {

// The thin adapter to the platform's notification service: numbers the
// notifications and calls the tap callback of the last one shown when any
// of them is tapped. Main thread only.
class SystemNotifierApi {
public:
    // The ids run from 0 to kIdModulus - 1.
    static constexpr int kIdModulus = 2147483647;

    // `platform` must outlive the adapter. `lastId` is the id before the
    // process's first notification (0, so that the first one gets 1).
    SystemNotifierApi(NativeNotifications& platform, LocalizationsSource localizations,
                      int lastId = 0);
    SystemNotifierApi(const SystemNotifierApi&) = delete;
    SystemNotifierApi& operator=(const SystemNotifierApi&) = delete;

    // Connects to the platform's service and registers for taps; fails when
    // the service cannot be reached.
    QFuture<void> setup();
    // Keeps `onTap`, takes the next id and hands the notification to the
    // platform's service; fails when the service did not take it.
    QFuture<void> show(const QString& title, const QString& body, std::function<void()> onTap);

    int lastId() const { return lastId_; }
    // (lastId + 1) modulo kIdModulus.
    static int nextId(int lastId);

private:
    void onTapped(int id);

    NativeNotifications& platform_;
    LocalizationsSource localizations_;
    std::function<void()> onTap_;
    int lastId_;
};

}  // namespace wendlemark
