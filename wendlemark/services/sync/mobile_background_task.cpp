#include "services/sync/mobile_background_task.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "data/app_database.h"
#include "data/keychain_secrets_backend.h"
#include "engine.h"
#include "index/sqlite_index_store.h"
#include "services/sync/pairing_run_config.h"
#include "services/when_finished.h"
#include "util/clock.h"
#include "util/errors.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcMobile, "wendlemark.mobile", QtInfoMsg)

namespace fs = std::filesystem;

constexpr std::string_view kSyncIndexFileName = "sync_index.db";
constexpr std::string_view kKnownHostsFileName = "known_hosts";

// The future's result, waiting in a local event loop of the calling thread:
// the credential store answers through that thread's loop.
// throw the future's failure, StateError when it was cancelled
template <typename T>
T awaitHere(QFuture<T> future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    return resultOrCancelled(future, StateError("The credential store gave no answer"));
}

// A provider that is disposed of however its run ends.
class ProviderLease {
public:
    ProviderLease() = default;
    ProviderLease(const ProviderLease&) = delete;
    ProviderLease& operator=(const ProviderLease&) = delete;
    ~ProviderLease() { ProviderFactory::disposeProvider(std::move(provider_)); }

    RemoteProvider& hold(std::unique_ptr<RemoteProvider> provider) {
        provider_ = std::move(provider);
        return *provider_;
    }

private:
    std::unique_ptr<RemoteProvider> provider_;
};

void recordCycle(AppDatabase& db, const std::string& pairingId, const SyncReport& report) {
    db.insertReport(pairingId, report);  // throw SqliteError
    for (const ConflictRecord& conflict : report.conflicts)
        db.insertConflict(pairingId, conflict, report.startedAtMs);  // throw SqliteError
}

// The record of a run that could not be carried out: its whole error text,
// unshortened, so that the next look at the activity shows what happened.
void recordFailure(AppDatabase& db, const std::string& pairingId, const std::string& text) {
    SyncReport report;
    report.pairingId = pairingId;
    report.startedAtMs = currentTimeMs();
    report.status = SyncStatus::failed;
    report.failures.push_back(FileFailure{"", text});
    db.insertReport(pairingId, report);  // throw SqliteError
}

struct PassContext {
    const MobileSyncEnvironment& env;
    AppDatabase& db;
    SqliteIndexStore& index;
    std::string deviceName;
};

// One pairing's run in place. A failure to build the provider or of the run
// is recorded; only a failure to record ends the pass.
void runOne(PassContext& pass, const Account& account, const FieldValues& secrets,
            const Pairing& pairing) {
    ProviderLease lease;
    try {
        RemoteProvider& provider =
            lease.hold(pass.env.factory.buildProvider(providerSpecFor(account, secrets, pairing)));
        SyncEngine engine(pass.index);
        const PairingConfig config =
            pairingConfigFor(pairing, pass.db.listFilterRules(pairing.id), pass.deviceName);
        // Only the finished cycle is kept; a delete guard that trips ends the
        // run with NeedsAttention and leaves nothing to record.
        engine.run(runConcurrencyFor(pairing.concurrency), config, provider,
                   [&pass, &pairing](const SyncEvent& event) {
                       if (const auto* done = std::get_if<CycleCompleted>(&event))
                           recordCycle(pass.db, pairing.id, done->report);
                   });
    } catch (...) {
        const std::string text = errorText(std::current_exception());
        qCWarning(lcMobile).noquote()
            << "background run of pairing" << QString::fromStdString(pairing.id)
            << "failed:" << QString::fromStdString(text);
        recordFailure(pass.db, pairing.id, text);  // throw: ends the pass
    }
}

void runPairings(PassContext& pass) {
    std::map<std::string, Account> accounts;
    for (Account& account : pass.db.listAccounts()) {
        const std::string id = account.id;
        accounts.emplace(id, std::move(account));
    }
    pass.deviceName = pass.db.loadSettings().deviceName;
    for (const Pairing& pairing : pass.db.listPairings()) {
        if (pairing.paused || pairing.scheduleKind == ScheduleKind::manual)
            continue;
        const auto account = accounts.find(pairing.accountId);
        if (account == accounts.end()) {
            qCDebug(lcMobile) << "skipping pairing" << QString::fromStdString(pairing.id)
                              << "(no account)";
            continue;
        }
        const std::optional<FieldValues> secrets =
            awaitHere(pass.env.secrets.readSecret(account->second.id));  // throw: ends the pass
        if (!secrets) {
            qCDebug(lcMobile) << "skipping pairing" << QString::fromStdString(pairing.id)
                              << "(no stored credentials)";
            continue;
        }
        runOne(pass, account->second, *secrets, pairing);
    }
}

}  // namespace

MobileSyncEnvironment standardMobileSyncEnvironment() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (location.isEmpty())
        throw StateError("The application-support folder cannot be found");
    const fs::path dir = fs::path(location.toStdString());
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        throw StateError("The application-support folder " + dir.string() +
                         " cannot be created: " + ec.message());
    }
    return MobileSyncEnvironment{
        dir, SecretsStore(std::make_shared<KeychainSecretsBackend>()),
        ProviderFactory(ProviderFactorySettings{(dir / kKnownHostsFileName).string()})};
}

bool runMobileSyncCycle(const MobileSyncEnvironment& env) {
    const fs::path& dir = env.supportDirectory;
    AppDatabase db(sqlite::Database((dir / kAppDatabaseFileName).string()));  // throw
    std::optional<SqliteIndexStore> index;
    try {
        index.emplace((dir / kSyncIndexFileName).string());  // throw SqliteError
        PassContext pass{env, db, *index, {}};
        runPairings(pass);
    } catch (...) {
        if (index)
            index->close();
        db.close();
        throw;
    }
    index->close();
    db.close();
    return true;
}

bool mobileTaskHandler(const std::string& taskName, const QVariantMap& input,
                       const std::function<MobileSyncEnvironment()>& environment) {
    Q_UNUSED(input);
    if (taskName != kMobileSyncTaskName)
        return true;
    try {
        return runMobileSyncCycle(environment());
    } catch (...) {
        qCWarning(lcMobile).noquote()
            << "background sync pass failed:"
            << QString::fromStdString(errorText(std::current_exception()));
        return false;
    }
}

bool mobileTaskHandler(const std::string& taskName, const QVariantMap& input) {
    return mobileTaskHandler(taskName, input, &standardMobileSyncEnvironment);
}

}  // namespace wendlemark
