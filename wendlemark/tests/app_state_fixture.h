// The application state over real files (the application database, the sync
// index) with an in-memory keychain, a scripted runner, manual timers and
// notifications that are only recorded: what the state, wiring and derived
// cell tests share.
#pragma once

#include <gtest/gtest.h>

#include <QFuture>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/app_database.h"
#include "data/memory_secrets_backend.h"
#include "data/secrets.h"
#include "services/shell/sync_notifications.h"
#include "state/app_state.h"
#include "testing/manual_timers.h"
#include "testing/quiet_folder_watcher.h"
#include "testing/report_rows.h"
#include "testing/scripted_runner.h"
#include "testkit/testkit.h"
#include "wait_for.h"

namespace wendlemark::testkit {

// Every notification asked for, as "completed <name> <count>",
// "attention <name>" or "failed <name>: <text>".
class RecordedNotifications final : public SyncNotifications {
public:
    std::vector<std::string> shown;
    // Each call fails (after recording it) while set.
    bool failing = false;

    QFuture<void> showCompleted(const std::string& name, std::int64_t files) override {
        return record("completed " + name + " " + std::to_string(files));
    }
    QFuture<void> showNeedsAttention(const std::string& name) override {
        return record("attention " + name);
    }
    QFuture<void> showSyncFailure(const std::string& name, const std::string& text) override {
        return record("failed " + name + ": " + text);
    }

private:
    QFuture<void> record(std::string line) {
        shown.push_back(std::move(line));
        if (!failing)
            return QtFuture::makeReadyFuture();
        QPromise<void> promise;
        promise.start();
        promise.setException(
            std::make_exception_ptr(Exception("the notification service is gone")));
        promise.finish();
        return promise.future();
    }
};

// The text form of what `fn` throws.
template <typename Fn>
std::string thrownText(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

// The text form of the future's failure.
template <typename T>
std::string failureText(QFuture<T> future) {
    return thrownText([&] { waitFor(future); });
}

class AppStateFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t kStartMs = 1'700'000'000'000;

    AppDatabase& db() { return *db_; }
    AppState& state() {
        if (!state_)
            state_ = makeState(indexPath_);
        return *state_;
    }

    std::unique_ptr<AppState> makeState(const std::string& indexPath) {
        AppStateOptions options;
        options.runner = &runner_;
        options.timers = timers_;
        options.folderWatcher = folderWatcher_;
        options.systemLocale = [this] { return systemLocales_; };
        options.fileDialogs = fileDialogs_;
        return std::make_unique<AppState>(
            db(), keychain_, indexPath, (dir_.path() / "known_hosts").string(), notifications_,
            timers_->clock(),
            [] {
                return QtFuture::makeReadyFuture(PackageInfo{"2.0.1", "15"});
            },
            std::move(options));
    }

    // A WebDAV account stored with its keychain item, the way the accounts
    // notifier leaves one.
    Account storeAccount(const std::string& id, const FieldValues& secrets = {{"password", "pw"}}) {
        Account account{id,
                        "Account " + id,
                        ProviderKind::webdav,
                        {{"baseUrl", "http://127.0.0.1:1/dav/"}, {"username", "u"}}};
        db().insertAccount(account);
        keychain_->setItem(SecretsStore::itemKey(id), SecretsStore::encodeItem(secrets));
        return account;
    }

    Pairing storePairing(const std::string& id, const std::string& accountId = "acc",
                         ScheduleKind schedule = ScheduleKind::manual,
                         std::optional<std::int64_t> intervalMinutes = std::nullopt) {
        Pairing pairing;
        pairing.id = id;
        pairing.name = "Pairing " + id;
        pairing.localPath = (dir_.path() / id).string();
        pairing.accountId = accountId;
        pairing.remotePrefix = "remote/" + id;
        pairing.direction = "push";
        pairing.scheduleKind = schedule;
        pairing.intervalMinutes = intervalMinutes;
        db().insertPairing(pairing);
        return pairing;
    }

    // Many reports at once, in one transaction of a second connection (one
    // commit rather than one per report).
    void insertReports(const std::vector<SyncReport>& reports) {
        testkit::insertReports((dir_.path() / "wendlemark.db").string(), reports);
    }

    std::optional<std::string> keychainItem(const std::string& accountId) const {
        return keychain_->item(SecretsStore::itemKey(accountId));
    }

    TempDir dir_;
    std::optional<AppDatabase> db_{std::in_place,
                                   sqlite::Database((dir_.path() / "wendlemark.db").string())};
    std::string indexPath_ = (dir_.path() / "sync_index.db").string();
    std::shared_ptr<MemorySecretsBackend> keychain_ = std::make_shared<MemorySecretsBackend>();
    RecordedNotifications notifications_;
    ScriptedRunner runner_;
    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>(kStartMs);
    std::shared_ptr<QuietFolderWatcher> folderWatcher_ = std::make_shared<QuietFolderWatcher>();
    // The open and save dialogs the root gets; none by default.
    std::shared_ptr<FileDialogs> fileDialogs_;
    // The platform's preferred locales as the root reads them, at each read.
    std::vector<std::string> systemLocales_{"en-US"};
    std::unique_ptr<AppState> state_;
};

}  // namespace wendlemark::testkit
