#include "ui/harness/fixture_world.h"

#include <QDebug>
#include <utility>
#include <vector>

#include "data/memory_secrets_backend.h"
#include "state/app_state.h"
#include "testing/manual_timers.h"
#include "testing/quiet_folder_watcher.h"
#include "testing/scripted_runner.h"
#include "testing/silent_notifications.h"
#include "ui/bridge/home/home_actions_singleton.h"
#include "ui/bridge/shared/state_module.h"
#include "util/errors.h"

namespace wendlemark {

FixtureWorld::FixtureWorld(std::function<void()> fileDialogsChanged,
                           std::function<void()> updateChecked)
    : updates_(std::move(updateChecked)),
      keychain_(std::make_shared<MemorySecretsBackend>()),
      notifications_(std::make_unique<testkit::SilentNotifications>()),
      runner_(std::make_unique<testkit::ScriptedRunner>()),
      timers_(std::make_shared<testkit::ManualTimers>(kStartMs)),
      homeActions_(std::make_shared<HomeActionsSingleton>()),
      dialogs_(std::make_shared<FixtureFileDialogs>(std::move(fileDialogsChanged))) {
    if (!dir_.isValid())
        throw StateError("The fixture's temporary folder cannot be created");
    // A timer out of range is a fault of the code under test: the QML tests
    // fail on any warning.
    testkit::ManualTimers::misuseReporter() = [](const std::string& what) {
        qWarning().noquote() << "Manual timers misused:" << QString::fromStdString(what);
    };
    database_ = std::make_unique<AppDatabase>(sqlite::Database(databasePath()));
    AppStateOptions options;
    options.runner = runner_.get();
    options.timers = timers_;
    // The demo's folders are not on this machine, and the screens show the
    // watch, not its events.
    options.folderWatcher = std::make_shared<testkit::QuietFolderWatcher>();
    options.homeDialogs = homeActions_;
    options.updateService = [this] { return updates_.makeService(keychain_); };
    // The interface follows the platform as a test machine reports it: English.
    options.systemLocale = [] { return std::vector<std::string>{"en-US"}; };
    options.fileDialogs = dialogs_;
    state_ = std::make_unique<AppState>(
        *database_, keychain_, syncIndexPath().toStdString(),
        filePath(QStringLiteral("known_hosts")).toStdString(), *notifications_, timers_->clock(),
        [this] { return updates_.packageInfo(); }, std::move(options));
    module_ = std::make_unique<StateModule>(*state_, homeActions_);
}

FixtureWorld::~FixtureWorld() {
    updates_.stopServing();
    module_.reset();
    state_.reset();
    testkit::ManualTimers::misuseReporter() = nullptr;
}

std::string FixtureWorld::databasePath() const {
    return filePath(QStringLiteral("wendlemark.db")).toStdString();
}

QString FixtureWorld::syncIndexPath() const {
    return filePath(QStringLiteral("sync_index.db"));
}

}  // namespace wendlemark
