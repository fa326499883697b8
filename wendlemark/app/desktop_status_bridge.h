// The tray status bridge: turns the statuses of all pairings into the one
// status the tray menu shows, and passes changes of the launch-at-login
// setting to the shell.
#pragma once

#include <QObject>
#include <optional>
#include <vector>

#include "data/app_locale.h"
#include "data/pairing.h"
#include "services/shell/desktop_shell.h"
#include "services/sync/pairing_status.h"

namespace wendlemark {

class AppState;
struct AppSettings;

// No pairings: noPairings. Otherwise the first that holds: any syncing, any
// in attention, any in error (syncFailed); else upToDate.
DesktopStatus desktopStatusOf(const std::vector<PairingStatusKind>& statuses);

// How one pairing counts for the tray, so that the tray says what the
// pairings section shows: its live status, where an idle pairing counts by
// its last report (a failed run as an error, a run stopped at the delete
// guard as needing attention, any other as idle). At start every status is
// the stored last report, so window and tray agree from the first frame. A
// paused pairing, which the window shows as paused whatever its status,
// counts only while a run of it is still under way.
PairingStatusKind trayKindOf(const Pairing& pairing, const PairingStatus& status);

// Lives beside the application root, for as long as it does. Follows the
// settings, the pairing list and every pairing's status; the tray menu is
// rebuilt (in a queued call, so never from inside a status change) only
// when the aggregate status or the language setting changed, and the first
// look always rebuilds it. Launch at login is passed on only when that
// setting changed; the setting as start-up found it the shell applied
// itself.
//
// Failures of the shell's calls are logged; none reaches the event loop.
// Main thread only.
class DesktopStatusBridge final : public QObject {
    Q_OBJECT

public:
    // `state` and `shell` must outlive the bridge.
    DesktopStatusBridge(AppState& state, DesktopShell& shell, QObject* parent = nullptr);

    // The status and language of the latest tray update, none before the
    // first look.
    std::optional<DesktopStatus> lastStatus() const { return lastStatus_; }
    std::optional<AppLocale> lastLocale() const { return lastLocale_; }

    // How the stored pairings count for the tray now (trayKindOf), in list
    // order.
    std::vector<PairingStatusKind> pairingStatuses() const;

private:
    void refresh();
    void settingsChanged(const AppSettings& previous, const AppSettings& current);

    AppState& state_;
    DesktopShell& shell_;
    std::optional<DesktopStatus> lastStatus_;
    std::optional<AppLocale> lastLocale_;
};

}  // namespace wendlemark
