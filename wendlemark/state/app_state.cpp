/*
 * Builds the objects the application shares over one database, keychain, worker registry and sync
 * runner, and connects them to each other. The constructor makes the notifiers and the controller
 * registry in the order they need one another; the coordinator, the setup service and the other
 * services are made by the first call of their accessor and then kept. Runs go from the
 * coordinator through its callbacks to a pairing's controller, whose outcome is passed on to the
 * account behind the pairing. The callbacks hold `this` and look pairings, accounts and settings
 * up when they are called, so they follow reloads. Pointers into the notifiers' lists do not
 * survive a reload, and flows that wait for a future copy what they need.
 */
#include "state/app_state.h"

#include <QString>
#include <utility>

#include "data/failed_future.h"
#include "index/sqlite_index_store.h"
#include "services/async_steps.h"
#include "services/setup/setup_file_api.h"
#include "services/setup/setup_service.h"
#include "services/shell/shell_log.h"
#include "services/sync/pairing_run_config.h"
#include "services/sync/worker_sync_runner.h"
#include "state/build_label.h"
#include "state/notification_rule.h"
#include "state/state_log.h"
#include "util/errors.h"

namespace wendlemark {

namespace steps = async_steps;

namespace {

// Stands in where the host gave no dialogs (tests, the mobile entry).
class UnavailableFileDialogs final : public FileDialogs {
public:
    QFuture<std::optional<std::string>> openFile(const FileTypeGroup&) override { return refuse(); }
    QFuture<std::optional<std::string>> saveFile(const FileTypeGroup&,
                                                 const std::string&) override {
        return refuse();
    }
    QFuture<std::optional<std::string>> chooseFolder(const std::string&) override {
        return refuse();
    }

private:
    // The refusal arrives as a failed future instead of a throw, so callers meet it on the same
    // path as a dialog that failed.
    static QFuture<std::optional<std::string>> refuse() {
        return failedFuture<std::optional<std::string>>(
            std::make_exception_ptr(UnsupportedError("File dialogs are not available here")));
    }
};

// Wraps an answer that is already known, for the paths of an asynchronous method that have nothing
// to wait for.
template <typename T>
QFuture<T> ready(T value) {
    return QtFuture::makeReadyFuture(std::move(value));
}

// The worker that clears index rows; named like every worker of the registry.
constexpr char kIndexCleanWorker[] = "index-clean";

}  // namespace

// Takes over its arguments, checks them, picks the runner and then builds the notifiers. A missing
// required part throws ArgumentError before the database is written to or a notifier exists.
AppState::AppState(AppDatabase& database, std::shared_ptr<SecretsBackend> keychain,
                   std::string indexDbPath, std::string knownHostsPath,
                   SyncNotifications& notifications, Clock nowMs, PackageInfoReader packageInfo,
                   AppStateOptions options, QObject* parent)
    : QObject(parent),
      database_(database),
      keychain_(std::move(keychain)),
      secrets_(keychain_),
      indexDbPath_(std::move(indexDbPath)),
      notifications_(notifications),
      nowMs_(std::move(nowMs)),
      packageInfo_(std::move(packageInfo)),
      options_(std::move(options)),
      providerFactory_(ProviderFactorySettings{std::move(knownHostsPath)}),
      gate_(std::make_shared<SyncAdmissionGate>()),
      pairingDetails_(this, [this](const std::string& pairingId) {
          // The registry and notifiers dereferenced here are still null while the members are
          // initialised. The factory must therefore not be called before the constructor's body
          // has made them.
          return std::make_unique<PairingDetailCell>(pairingId, database_, *controllers_,
                                                     *conflicts_, *activityRevision_);
      }) {
    // The members are tested, not the parameters, since those have been moved from by now. The
    // known-hosts path is read back from the factory that received it.
    if (!keychain_ || indexDbPath_.empty() ||
        providerFactory_.settings().sftpKnownHostsPath.empty() || !nowMs_ || !packageInfo_)
        throw ArgumentError(
            "The application state needs a keychain, the index path, the known-hosts path, a "
            "clock and the package information");
    if (!options_.folderWatcher)
        throw ArgumentError("The application state needs a folder watcher");
    // A runner given by the host is used as it is and no worker runner is made. Otherwise this
    // object owns the worker runner, and runner_ merely points to it.
    if (options_.runner) {
        runner_ = options_.runner;
    } else {
        workerRunner_ = std::make_unique<WorkerSyncRunner>(workers_, providerFactory_);
        runner_ = workerRunner_.get();
    }

    // Before any controller reads its pairing's last report: a run that a
    // crash, a kill or a power loss cut short is a failed run of its own.
    try {
        // A failure here is logged and start-up goes on: the application stays usable without
        // these records.
        if (const std::int64_t n = database_.recordInterruptedRuns(std::nullopt); n > 0)
            qCInfo(lcState) << "recorded" << n << "interrupted runs";
    } catch (...) {
        qCWarning(lcState).noquote() << "Interrupted runs could not be recorded:"
                                     << QString::fromStdString(errorText(std::current_exception()));
    }

    // The order matters from here on: the pairings notifier is handed the conflicts notifier, and
    // taking the accounts' outcomes needs both the accounts and the pairings.
    settings_ = std::make_unique<SettingsNotifier>(database_, this);
    accounts_ = std::make_unique<AccountsNotifier>(database_, secrets_, this);
    conflicts_ = std::make_unique<ConflictsNotifier>(database_, this);
    activityRevision_ = std::make_unique<ActivityRevisionNotifier>(this);
    pairings_ = std::make_unique<PairingsNotifier>(
        database_, *conflicts_,
        [this](const std::string& pairingId) { return removeIndexRows({pairingId}); }, this);
    filterRules_ = std::make_unique<FilterRulesRegistry>(database_, this);
    takeAccountOutcomesFromReports();
    // The registry gets two factories, one for a single controller and one for a list, so that a
    // list can load its last reports with one database call.
    controllers_ = std::make_unique<SyncControllerRegistry>(
        [this](const std::string& pairingId) { return makeController(pairingId); },
        [this](const std::vector<std::string>& pairingIds) { return makeControllers(pairingIds); },
        this);

    // The default is written back into the options because the localisation calls outside the
    // window and the setup file type read it from there later. It must be set before the
    // localisation cell is made.
    if (!options_.systemLocale)
        options_.systemLocale = platformPreferredLocales;
    l10n_ = std::make_unique<L10nCell>(settings_->state().locale, options_.systemLocale, this);
    connect(settings_.get(), &SettingsNotifier::changed, this,
            [this](const AppSettings&, const AppSettings& current) {
                l10n_->setLocale(current.locale);
            });
}

// Resolves the locale from the current settings at the time of the call and does not go through
// the cell that follows them for the window.
AppLocalizations AppState::outsideWindowLocalizations() const {
    return appLocalizationsFor(settings_->state().locale, options_.systemLocale);
}

AppState::~AppState() {
    // Nothing may start once teardown begins: the coordinator's waiting
    // requests answer `unavailable`, then every controller cancels its run.
    if (coordinator_)
        coordinator_->dispose();
}

// Collects what a controller needs from the rest of the application. The gate, the runner and the
// database are handed over as plain pointers, so a controller must not outlive this object.
ControllerDeps AppState::controllerDeps() {
    ControllerDeps deps;
    deps.gate = gate_.get();
    // Answers a copy, because a run may go on while a reload replaces the list the pointer leads
    // into.
    deps.findPairing = [this](const std::string& id) -> std::optional<Pairing> {
        if (const Pairing* pairing = pairings_->find(id))
            return *pairing;
        return std::nullopt;
    };
    deps.resolveSpec = [this](const std::string& id) { return remoteSpecForPairing(id); };
    deps.runner = runner_;
    deps.database = &database_;
    deps.indexDbPath = indexDbPath_;
    // Read at the time of use, so a renamed device shows up without making the controllers anew.
    deps.deviceName = [this] { return settings_->state().deviceName; };
    deps.nowMs = nowMs_;
    deps.conflictsChanged = [this] { conflicts_->reload(); };
    // Controllers know pairings, while refusals are kept per account; this translates between the
    // two. If the pairing was removed before its run ended, the outcome is dropped.
    deps.outcome = [this](const std::string& pairingId, const std::optional<std::string>& failure) {
        if (const Pairing* pairing = pairings_->find(pairingId))
            accounts_->recordOutcome(pairing->accountId, failure);
    };
    return deps;
}

std::unique_ptr<SyncController> AppState::makeController(const std::string& pairingId) {
    return std::make_unique<SyncController>(pairingId, controllerDeps());
}

// Makes one controller per id, in the order given. The reports are fetched together up front,
// which spares a long pairing list one query per controller.
std::vector<std::unique_ptr<SyncController>> AppState::makeControllers(
    const std::vector<std::string>& pairingIds) {
    std::map<std::string, SyncReport> reports = database_.lastReports(pairingIds);
    std::vector<std::unique_ptr<SyncController>> made;
    made.reserve(pairingIds.size());
    for (const std::string& id : pairingIds) {
        // Stays empty for a pairing without a stored report, and the controller is told so
        // explicitly.
        std::optional<SyncReport> last;
        if (auto it = reports.find(id); it != reports.end())
            last = std::move(it->second);
        made.push_back(std::make_unique<SyncController>(id, controllerDeps(), std::move(last)));
    }
    return made;
}

// Seeds the accounts' last outcomes from stored reports, so that a refusal from an earlier session
// is known before anything runs. It is called from the constructor, so a failure is logged and
// does not stop start-up.
void AppState::takeAccountOutcomesFromReports() {
    try {
        std::vector<std::string> ids;
        for (const Pairing& pairing : pairings_->state())
            ids.push_back(pairing.id);
        if (ids.empty())
            return;
        const std::map<std::string, SyncReport> last = database_.lastReports(ids);
        // Per account, its pairings' newest report.
        std::map<std::string, const SyncReport*> newest;
        for (const Pairing& pairing : pairings_->state()) {
            const auto report = last.find(pairing.id);
            if (report == last.end())
                continue;
            // A new slot starts as null, which lets the first report in. The pointers lead into
            // `last`, which outlives them in this block.
            const SyncReport*& slot = newest[pairing.accountId];
            // Example: two pairings share an account and their last runs started at 1000 and 2000;
            // the report from 2000 counts, even if the older one ended in a refusal. With equal
            // times the pairing listed first wins.
            if (slot == nullptr || report->second.startedAtMs > slot->startedAtMs)
                slot = &report->second;
        }
        // An account whose pairings have no report is absent here, so nothing is recorded for it.
        for (const auto& [accountId, report] : newest)
            accounts_->recordOutcome(accountId, accountOutcomeOf(report->failures));
    } catch (...) {
        qCWarning(lcState).noquote() << "The accounts' last outcomes could not be read:"
                                     << QString::fromStdString(errorText(std::current_exception()));
    }
}

// Made on first use. The host's factory takes precedence; without one, the shipped service keeps
// its last-check time in the same keychain as the accounts.
UpdateService& AppState::updateService() {
    if (!updateService_) {
        updateService_ = options_.updateService ? options_.updateService()
                                                : UpdateService::production(keychain_);
    }
    return *updateService_;
}

// Joins a pairing, its account and the account's keychain item into what a provider is opened
// with. None means that one of the three does not exist; a keychain that could not be read fails
// the future instead, so callers can tell the two apart.
QFuture<std::optional<ProviderSpec>> AppState::remoteSpecForPairing(const std::string& pairingId) {
    using Result = std::optional<ProviderSpec>;
    const Pairing* pairing = pairings_->find(pairingId);
    if (!pairing)
        return ready(Result());
    const Account* account = accounts_->find(pairing->accountId);
    if (!account)
        return ready(Result());
    auto promise = steps::startPromise<Result>();
    steps::guarded(promise, [&] {
        // The account and the pairing are captured by value: the keychain answers later, and a
        // reload in between would leave the two pointers dangling.
        steps::then(
            secrets_.readSecret(account->id), this, promise,
            [promise, account = *account, pairing = *pairing](std::optional<FieldValues> secrets) {
                // An item that exists but holds no values still gives a specification; only an
                // absent item gives none.
                steps::succeed(promise, secrets
                                            ? Result(providerSpecFor(account, *secrets, pairing))
                                            : Result());
            });
    });
    return promise->future();
}

// Asks the package reader on each call, unlike buildLabel(), which keeps its answer.
QFuture<std::string> AppState::appVersion() {
    auto promise = steps::startPromise<std::string>();
    steps::guarded(promise, [&] {
        steps::then(packageInfo_(), this, promise,
                    [promise](PackageInfo package) { steps::succeed(promise, package.version); });
    });
    return promise->future();
}

QFuture<std::string> AppState::buildLabel() {
    // The future itself is kept, not its text, so callers that come before the package information
    // has arrived share the one request.
    if (!buildLabel_) {
        auto promise = steps::startPromise<std::string>();
        steps::guarded(promise, [&] {
            steps::then(packageInfo_(), this, promise, [promise](PackageInfo package) {
                steps::succeed(promise, buildLabelFor(package));
            });
        });
        buildLabel_ = promise->future();
    }
    return *buildLabel_;
}

// Clears the index rows on a worker, away from the main thread. The path and the ids travel inside
// the task, which therefore touches no member of this object, and the store is opened and used
// within that same task.
QFuture<void> AppState::removeIndexRows(std::vector<std::string> pairingIds) {
    std::function<void(std::stop_token)> work = [path = indexDbPath_,
                                                 ids = std::move(pairingIds)](std::stop_token) {
        SqliteIndexStore store(path);  // throw SqliteError
        try {
            store.removeAllForPairings(ids);  // throw SqliteError
        } catch (...) {
            // The store is closed on the failing path too, before the error passes on, so the
            // index file is not held open longer than the attempt.
            store.close();
            throw;
        }
        store.close();
    };
    return workers_.run<void>(kIndexCleanWorker, std::move(work));
}

FileDialogs& AppState::fileDialogs() {
    // The replacement is stored in the options, so later callers and the setup file API get the
    // same object.
    if (!options_.fileDialogs)
        options_.fileDialogs = std::make_shared<UnavailableFileDialogs>();
    return *options_.fileDialogs;
}

SetupFileApi& AppState::setupFileApi() {
    if (!setupFileApi_) {
        // Called for its effect: it fills in the replacement dialogs where the host gave none, so
        // the pointer copied next is not null.
        fileDialogs();
        std::shared_ptr<FileDialogs> dialogs = options_.fileDialogs;
        const SystemLocaleReader systemLocale = options_.systemLocale;
        // A function and not a finished text, so the file type's name follows a language change
        // made after this object was built.
        setupFileApi_ = std::make_unique<SetupFileApi>(std::move(dialogs), [this, systemLocale] {
            return appLocalizationsFor(settings_->state().locale, systemLocale)
                .wendlemarkSetupFileType()
                .toStdString();
        });
    }
    return *setupFileApi_;
}

// Hands the setup service functions instead of finished objects, so that making it does not yet
// make the coordinator or the file API.
SetupService& AppState::setupService() {
    if (!setupService_) {
        SetupServiceDeps deps;
        deps.database = &database_;
        deps.gate = gate_.get();
        deps.coordinator = [this]() -> SyncCoordinator& { return coordinator(); };
        deps.controller = [this](const std::string& id) -> SyncController& {
            return controllers_->controller(id);
        };
        // Lets the service discard a controller. Code that keeps a reference to a controller
        // across a setup replacement would be left with a stale one, which is why the callbacks
        // here ask the registry each time.
        deps.dropController = [this](const std::string& id) { controllers_->invalidate(id); };
        deps.files = [this]() -> SetupFileApi& { return setupFileApi(); };
        deps.removeIndexRows = [this](std::vector<std::string> ids) {
            return removeIndexRows(std::move(ids));
        };
        // Brings the in-memory state in line with a database that was changed underneath it. The
        // cached rules go first, so a listener woken by one of the reloads does not work with old
        // rules. The activity counter rises last, when the views it wakes can read the new
        // pairings and conflicts.
        deps.reload = [this] {
            // Provider specifications are read afresh at every use; only the
            // rules are cached.
            filterRules_->invalidateAll();
            settings_->reload();
            accounts_->reload();
            pairings_->reload();
            conflicts_->reload();
            activityRevision_->refresh();
        };
        deps.nowMs = nowMs_;
        setupService_ = std::make_unique<SetupService>(std::move(deps));
    }
    return *setupService_;
}

// Made on first request, which is also when the pairings are first applied to it. Until then no
// pairing is handed over for scheduling.
SyncCoordinator& AppState::coordinator() {
    if (coordinator_)
        return *coordinator_;
    SyncCoordinatorCallbacks callbacks;
    // The controller is looked up by id for each run, since the one used last time may have been
    // dropped from the registry.
    callbacks.runSync = [this](const std::string& id) {
        return controllers_->controller(id).syncNow();
    };
    // Carries the number of deletions that was approved to the run, where the plain variant passes
    // none.
    callbacks.runSyncApproved = [this](const std::string& id, std::int64_t approvedDeleteCount) {
        return controllers_->controller(id).syncNow(approvedDeleteCount);
    };
    callbacks.onError = [this](const std::string& id, const std::string& message) {
        controllers_->controller(id).recordError(message);
    };
    callbacks.onBackgroundRunComplete = [this](const std::string& id) {
        return notifyAfterBackgroundRun(id);
    };
    callbacks.lastRunStartedAtMs = [this](const std::string& id) {
        return database_.lastReportStartedAtMs(id);
    };
    SyncCoordinatorEnvironment environment{nowMs_, options_.timers, options_.folderWatcher};
    // Assigned before the signal is connected and the list applied, because applyPairings()
    // dereferences the member and does not check it.
    coordinator_ = std::make_unique<SyncCoordinator>(std::move(callbacks), gate_,
                                                     std::move(environment), this);
    // The coordinator is the connection's context, so list changes stop reaching it once it is
    // destroyed.
    connect(pairings_.get(), &PairingsNotifier::changed, coordinator_.get(),
            [this] { applyPairings(); });
    // The signal reports later changes only; the pairings loaded at start-up have to be handed
    // over here.
    applyPairings();
    return *coordinator_;
}

// Hands over the whole current list, not a difference. It also runs inside the pairings notifier's
// signal, where an error has no caller that could handle it, so it goes to the log.
void AppState::applyPairings() {
    logFailures(lcState, "Applying the pairing list to the coordinator",
                [this] { coordinator_->apply(pairings_->state()); });
}

// Decides from the controller's status after the run whether there is anything to tell the user. A
// pairing removed in the meantime and a status without a notification both give a finished future,
// so the coordinator does not wait.
QFuture<void> AppState::notifyAfterBackgroundRun(const std::string& pairingId) {
    const Pairing* pairing = pairings_->find(pairingId);
    if (!pairing)
        return QtFuture::makeReadyFuture();
    const std::optional<RunNotification> notification =
        notificationAfterRun(controllers_->controller(pairingId).status());
    if (!notification)
        return QtFuture::makeReadyFuture();
    return showRunNotification(notifications_, pairing->name, *notification);
}

// Asking for this cell also makes the coordinator if need be, and with that applies the pairings.
ScheduleRuntimeCell& AppState::scheduleRuntime() {
    if (!scheduleRuntime_)
        scheduleRuntime_ = std::make_unique<ScheduleRuntimeCell>(coordinator(), this);
    return *scheduleRuntime_;
}

HomeSyncActions& AppState::homeSyncActions() {
    if (!homeSyncActions_) {
        HomeSyncActionsDeps deps;
        deps.coordinator = &coordinator();
        // Looks the controller up at the time of the action and makes it if it does not exist yet,
        // so the answer is not null.
        deps.controller = [this](const std::string& id) { return &controllers_->controller(id); };
        deps.gate = gate_;
        deps.dialogs =
            options_.homeDialogs ? options_.homeDialogs : std::make_shared<StandInHomeDialogs>();
        deps.nowMs = nowMs_;
        homeSyncActions_ = std::make_unique<HomeSyncActions>(std::move(deps), this);
    }
    return *homeSyncActions_;
}

ProviderWorkers& AppState::providerWorkers() {
    if (!providerWorkers_) {
        // Only a controller that exists can have a run under way.
        auto whenIdle = [this](const std::string& id) {
            // The lookup may answer null. In that case a finished future stands for idle, and no
            // controller is made merely to be asked.
            const SyncController* controller = controllers_->find(id);
            return controller ? controller->whenIdle() : QtFuture::makeReadyFuture();
        };
        providerWorkers_ =
            std::make_unique<ProviderWorkers>(workers_, providerFactory_, gate_, whenIdle, this);
    }
    return *providerWorkers_;
}

PairingDetailCell& AppState::pairingDetail(const std::string& pairingId) {
    return pairingDetails_.get(pairingId);
}

// Made on first use from the notifiers the constructor built. It gets the clock as well as the
// activity counter, so it shares the time source of the controllers and the coordinator.
RecentActivityCell& AppState::recentActivity() {
    if (!recentActivity_) {
        recentActivity_ = std::make_unique<RecentActivityCell>(database_, *controllers_, *pairings_,
                                                               *activityRevision_, nowMs_, this);
    }
    return *recentActivity_;
}

}  // namespace wendlemark
