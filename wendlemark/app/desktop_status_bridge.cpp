/*
 * Reduces the pairings' statuses to one tray status in two steps: each pairing is first mapped to
 * a kind, then the list of kinds is folded by precedence. Changes to settings, pairings or
 * controllers all lead to the same recomputation, which compares its result with the last status
 * and locale and stops if both are equal. Otherwise it remembers the new pair and queues the shell
 * update on the event loop.
 */
#include "app/desktop_status_bridge.h"

#include <algorithm>
#include <variant>

#include "app/startup_log.h"
#include "services/shell/shell_log.h"
#include "state/app_state.h"

namespace wendlemark {

DesktopStatus desktopStatusOf(const std::vector<PairingStatusKind>& statuses) {
    if (statuses.empty())
        return DesktopStatus::noPairings;
    const auto any = [&statuses](PairingStatusKind kind) {
        return std::find(statuses.begin(), statuses.end(), kind) != statuses.end();
    };
    // The order of these checks is the precedence: error, attention and syncing together give
    // syncing, while error and attention give needsAttention.
    if (any(PairingStatusKind::syncing))
        return DesktopStatus::syncing;
    if (any(PairingStatusKind::attention))
        return DesktopStatus::needsAttention;
    if (any(PairingStatusKind::error))
        return DesktopStatus::syncFailed;
    return DesktopStatus::upToDate;
}

PairingStatusKind trayKindOf(const Pairing& pairing, const PairingStatus& status) {
    const PairingStatusKind kind = kindOf(status);
    // A paused pairing whose last run failed counts as idle, so a list of only paused, resting
    // pairings gives upToDate, not noPairings.
    if (pairing.paused)
        return kind == PairingStatusKind::syncing ? kind : PairingStatusKind::idle;
    const auto* idle = std::get_if<StatusIdle>(&status);
    if (idle == nullptr || !idle->lastReport)
        return kind;
    switch (idle->lastReport->status) {
        case SyncStatus::failed:
            return PairingStatusKind::error;
        case SyncStatus::attention:
            return PairingStatusKind::attention;
        // A partial run keeps the idle kind and so does not by itself change the tray.
        case SyncStatus::ok:
        case SyncStatus::partial:
            break;
    }
    return kind;
}

DesktopStatusBridge::DesktopStatusBridge(AppState& state, DesktopShell& shell, QObject* parent)
    : QObject(parent), state_(state), shell_(shell) {
    connect(&state_.settings(), &SettingsNotifier::changed, this,
            &DesktopStatusBridge::settingsChanged);
    connect(&state_.pairings(), &PairingsNotifier::changed, this, &DesktopStatusBridge::refresh);
    SyncControllerRegistry* controllers = &state_.controllers();
    connect(controllers, &SyncControllerRegistry::statusChanged, this,
            &DesktopStatusBridge::refresh);
    // A discarded controller's successor starts from the stored report.
    connect(controllers, &SyncControllerRegistry::revisionChanged, this,
            &DesktopStatusBridge::refresh);
    // Both remembered values are still empty here and equal no real value, so this call gets past
    // the comparison and queues the first update.
    refresh();
}

std::vector<PairingStatusKind> DesktopStatusBridge::pairingStatuses() const {
    std::vector<PairingStatusKind> kinds;
    for (const Pairing& pairing : state_.pairings().state()) {
        // Stays false if the lookup throws, since nothing has been appended by then; each pairing
        // thus adds exactly one kind.
        bool read = false;
        logFailures(lcStartup, "Reading a pairing's status for the tray", [&] {
            kinds.push_back(
                trayKindOf(pairing, state_.controllers().controller(pairing.id).status()));
            read = true;
        });
        // Its controller cannot be made (its last report is unreadable): the
        // pairing counts as failed rather than vanish from the tray.
        if (!read)
            kinds.push_back(PairingStatusKind::error);
    }
    return kinds;
}

void DesktopStatusBridge::settingsChanged(const AppSettings& previous, const AppSettings& current) {
    if (previous.launchAtLogin != current.launchAtLogin) {
        logFailures(lcShell, "Changing launch at login",
                    [&] { shell_.updateLaunchAtLogin(current.launchAtLogin); });
    }
    refresh();
}

void DesktopStatusBridge::refresh() {
    const DesktopStatus status = desktopStatusOf(pairingStatuses());
    const AppLocale locale = state_.settings().state().locale;
    if (lastStatus_ == status && lastLocale_ == locale)
        return;
    // Remembered before the queued call runs, so a burst of signals with the same outcome queues
    // one update.
    lastStatus_ = status;
    lastLocale_ = locale;
    // After the change that led here has reached everyone; dropped when the
    // bridge is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, status] {
            logFailures(lcShell, "Updating the tray status",
                        [&] { shell_.updateLocalizedStatus(status); });
        },
        Qt::QueuedConnection);
}

}  // namespace wendlemark
