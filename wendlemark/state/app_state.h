// The composition root of the application core: the one object through which
// start-up, the services and the screens reach the shared objects
// (database, keychain, index path, notifications, runner, admission gate,
// coordinator, home sync actions, provider workers, update service,
// catalogue) and the shared data (settings,
// accounts, pairings, filter rules, open-conflict counts, activity).
//
// Start-up creates it once, with everything that has no default, and keeps
// it for the life of the process. Every change of stored data goes through
// one of its notifiers, which write the database (and, for accounts, the
// keychain) before they publish the new state.
//
// Threads. Main thread only; runs, previews and index clean-ups happen on
// worker threads of its WorkerRegistry and report back through the event
// loop.
//
// Failures. Synchronous operations throw (documented where they are
// declared); asynchronous ones fail their future. Nothing is thrown into the
// event loop or into QML: the Q_INVOKABLE members catch and log.
//
// Lifetime of the families. Controllers, filter-rule notifiers and detail
// cells are created on first use of their pairing id and kept; a setup
// import invalidates controllers and filter rules, which are then created
// afresh on their next use (QML re-resolves them when a family's
// `revision` moves). Provider specifications are not cached at all: each
// call reads the credentials afresh from the keychain.
#pragma once

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/app_database.h"
#include "data/secrets.h"
#include "data/secrets_backend.h"
#include "l10n/locale_resolution.h"
#include "services/platform/file_dialogs.h"
#include "services/platform/folder_watcher.h"
#include "services/platform/package_info.h"
#include "services/platform/timer_factory.h"
#include "services/shell/sync_notifications.h"
#include "services/sync/home_dialogs.h"
#include "services/sync/home_sync_actions.h"
#include "services/sync/provider_factory.h"
#include "services/sync/provider_workers.h"
#include "services/sync/sync_admission.h"
#include "services/sync/sync_coordinator.h"
#include "services/sync/sync_runner.h"
#include "services/sync/worker_registry.h"
#include "services/update/update_service.h"
#include "state/accounts_notifier.h"
#include "state/activity_revision_notifier.h"
#include "state/conflicts_notifier.h"
#include "state/filter_rules_registry.h"
#include "state/keyed_objects.h"
#include "state/l10n_cell.h"
#include "state/pairing_detail_cell.h"
#include "state/pairings_notifier.h"
#include "state/recent_activity_cell.h"
#include "state/schedule_runtime_cell.h"
#include "state/settings_notifier.h"
#include "state/sync_controller_registry.h"

namespace wendlemark {

class WorkerSyncRunner;
class SetupFileApi;
class SetupService;

// What has a default and may be replaced, by tests above all; and the folder
// watcher, which has none.
struct AppStateOptions {
    // Carries out runs and previews in place of the worker runner; must
    // outlive the root. Null: runs go to worker threads.
    SyncRunner* runner = nullptr;
    // The coordinator's timers; null: the event loop's. (Its clock is the
    // root's.)
    std::shared_ptr<TimerFactory> timers;
    // The coordinator's folder watcher, which has no default: the host's
    // (the platform's), or in tests testkit::QuietFolderWatcher.
    std::shared_ptr<FolderWatcher> folderWatcher;
    // The platform's preferred locales, for the language setting `system`;
    // empty: the platform's.
    SystemLocaleReader systemLocale;
    // Builds the update service on its first use; empty:
    // UpdateService::production with the root's keychain.
    std::function<std::unique_ptr<UpdateService>()> updateService;
    // The platform's open and save dialogs, which the host provides; null:
    // the setup file dialogs fail with UnsupportedError.
    std::shared_ptr<FileDialogs> fileDialogs;
    // The screens' dialogs and detail page for the home sync actions; null:
    // StandInHomeDialogs.
    std::shared_ptr<HomeDialogs> homeDialogs;
};

class AppState : public QObject {
    Q_OBJECT

public:
    // Milliseconds since the epoch.
    using Clock = std::function<std::int64_t()>;

    // `database` (open and migrated) and `notifications` must outlive the
    // root. `keychain` holds the accounts' credentials and the update
    // check's last time; `indexDbPath` is the sync index file
    // ("sync_index.db" beside the database); `knownHostsPath` the file of
    // trusted SSH host keys ("known_hosts" in the same folder), which every
    // provider factory of the application uses. Loads the settings,
    // accounts, pairings and open-conflict counts at once; starts nothing
    // (the coordinator is created by its first use).
    // throw ArgumentError (a null keychain or folder watcher, an empty path
    //   or function), what the database's reads throw
    AppState(AppDatabase& database, std::shared_ptr<SecretsBackend> keychain,
             std::string indexDbPath, std::string knownHostsPath, SyncNotifications& notifications,
             Clock nowMs, PackageInfoReader packageInfo, AppStateOptions options = {},
             QObject* parent = nullptr);
    // Disposes the coordinator, cancels every run (their workers are
    // stopped and joined) and releases everything it owns.
    ~AppState() override;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // --- Shared objects ---------------------------------------------------
    AppDatabase& database() noexcept { return database_; }
    const SecretsStore& secrets() const noexcept { return secrets_; }
    const std::shared_ptr<SecretsBackend>& keychain() const noexcept { return keychain_; }
    const std::string& indexDbPath() const noexcept { return indexDbPath_; }
    SyncNotifications& notifications() noexcept { return notifications_; }
    std::int64_t nowMs() const { return nowMs_(); }
    // Owns every worker thread of the application (runs, previews, index
    // clean-ups, connection tests, conflict resolutions).
    WorkerRegistry& workers() noexcept { return workers_; }
    // Builds providers with the root's known-hosts file.
    const ProviderFactory& providerFactory() const noexcept { return providerFactory_; }
    SyncRunner& runner() noexcept { return *runner_; }
    // Held by a setup import; refuses runs and previews meanwhile.
    SyncAdmissionGate& gate() noexcept { return *gate_; }
    // The update check, created on first use.
    UpdateService& updateService();
    // The catalogue of the window tree (the QML singleton L10n); its
    // language follows the language setting.
    L10nCell& l10n() noexcept { return *l10n_; }
    // The catalogue of what is shown outside the window (tray, notifications),
    // made afresh from the language setting and the platform's primary locale
    // at each call, so that a change of the system's language reaches them
    // without a setting being saved.
    AppLocalizations outsideWindowLocalizations() const;

    // --- Notifiers --------------------------------------------------------
    SettingsNotifier& settings() noexcept { return *settings_; }
    AccountsNotifier& accounts() noexcept { return *accounts_; }
    PairingsNotifier& pairings() noexcept { return *pairings_; }
    ConflictsNotifier& conflicts() noexcept { return *conflicts_; }
    ActivityRevisionNotifier& activityRevision() noexcept { return *activityRevision_; }
    // rules(pairingId): the pairing's FilterRulesNotifier.
    FilterRulesRegistry& filterRules() noexcept { return *filterRules_; }
    // controller(pairingId): the pairing's SyncController, whose status()
    // is the pairing's PairingStatus.
    SyncControllerRegistry& controllers() noexcept { return *controllers_; }

    // The pairing's provider specification, read afresh: the account's kind
    // and settings, the credentials from the keychain, the pairing's remote
    // prefix. None when no pairing has the id, its account is not stored or
    // the keychain holds no item for it; fails with the keychain's error.
    QFuture<std::optional<ProviderSpec>> remoteSpecForPairing(const std::string& pairingId);
    // The application's version as the package information tells it, asked
    // afresh at each call.
    QFuture<std::string> appVersion();
    // "Wendlemark <version> (<build>) · release", computed once.
    QFuture<std::string> buildLabel();

    // Removes every row of these pairings from the sync index in one
    // transaction, on a worker; the index store is closed again in every
    // case. A failure removes nothing.
    QFuture<void> removeIndexRows(std::vector<std::string> pairingIds);

    // The host's file and folder dialogs; where it gave none, each dialog
    // fails with UnsupportedError.
    FileDialogs& fileDialogs();

    // --- Setup -------------------------------------------------------------
    // The dialogs of setup files, labelled in the language of the settings
    // at each opening; created on first use.
    SetupFileApi& setupFileApi();
    // Export, import and apply of a whole setup; created on first use.
    SetupService& setupService();

    // --- Coordinator and derived cells ------------------------------------
    // The coordinator, created on first use: it gets the pairing list at
    // once (interval timers and folder watches start then) and again after
    // every change of the list. Its callbacks run the pairings' controllers,
    // report problems on them, follow a background run with its
    // notification, and tell when a pairing last ran (its newest report).
    SyncCoordinator& coordinator();
    // The coordinator's runtimes by pairing id (creates the coordinator).
    ScheduleRuntimeCell& scheduleRuntime();
    // Sync, preview and open for one pairing, as the home and detail
    // screens call them; made on first use (with the coordinator).
    HomeSyncActions& homeSyncActions();
    // Connection tests and conflict resolutions on workers of the root's
    // registry, with the root's provider factory; a resolution holds its
    // pairing in the root's gate and waits for the run of its controller.
    ProviderWorkers& providerWorkers();
    // The pairing's open conflicts and newest runs; one cell per id, kept.
    PairingDetailCell& pairingDetail(const std::string& pairingId);
    // The 60 newest runs of all pairings.
    RecentActivityCell& recentActivity();

private:
    ControllerDeps controllerDeps();
    std::unique_ptr<SyncController> makeController(const std::string& pairingId);
    std::vector<std::unique_ptr<SyncController>> makeControllers(
        const std::vector<std::string>& pairingIds);
    void applyPairings();
    // An account whose newest run was refused for its credentials or host
    // key starts as refused.
    void takeAccountOutcomesFromReports();
    QFuture<void> notifyAfterBackgroundRun(const std::string& pairingId);

    AppDatabase& database_;
    std::shared_ptr<SecretsBackend> keychain_;
    SecretsStore secrets_;
    std::string indexDbPath_;
    SyncNotifications& notifications_;
    Clock nowMs_;
    PackageInfoReader packageInfo_;
    AppStateOptions options_;

    WorkerRegistry workers_;
    ProviderFactory providerFactory_;
    std::unique_ptr<WorkerSyncRunner> workerRunner_;
    SyncRunner* runner_ = nullptr;
    std::shared_ptr<SyncAdmissionGate> gate_;

    std::unique_ptr<SettingsNotifier> settings_;
    std::unique_ptr<AccountsNotifier> accounts_;
    std::unique_ptr<ConflictsNotifier> conflicts_;
    std::unique_ptr<ActivityRevisionNotifier> activityRevision_;
    std::unique_ptr<PairingsNotifier> pairings_;
    std::unique_ptr<FilterRulesRegistry> filterRules_;
    std::unique_ptr<SyncControllerRegistry> controllers_;
    std::unique_ptr<L10nCell> l10n_;
    std::unique_ptr<UpdateService> updateService_;
    std::optional<QFuture<std::string>> buildLabel_;
    std::unique_ptr<SetupFileApi> setupFileApi_;
    std::unique_ptr<SetupService> setupService_;

    // Made on first use; declared last, so they go first.
    std::unique_ptr<SyncCoordinator> coordinator_;
    std::unique_ptr<HomeSyncActions> homeSyncActions_;
    std::unique_ptr<ProviderWorkers> providerWorkers_;
    std::unique_ptr<ScheduleRuntimeCell> scheduleRuntime_;
    std::unique_ptr<RecentActivityCell> recentActivity_;
    KeyedObjects<PairingDetailCell> pairingDetails_;
};

}  // namespace wendlemark
