#include "ui/harness/ui_fixture.h"

#include <QtQml/qqml.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPromise>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "data/failed_future.h"
#include "data/memory_secrets_backend.h"
#include "data/secrets.h"
#include "data/setup_document.h"
#include "services/platform/file_dialogs.h"
#include "services/update/semantic_version.h"
#include "services/when_finished.h"
#include "state/app_state.h"
#include "state/l10n_cell.h"
#include "state/settings_notifier.h"
#include "testing/manual_timers.h"
#include "testing/quiet_folder_watcher.h"
#include "testing/scripted_runner.h"
#include "testing/silent_notifications.h"
#include "tests/https_test_server.h"
#include "ui/bridge/filters/filter_rule_edits.h"
#include "ui/bridge/home/home_actions_singleton.h"
#include "ui/bridge/settings/settings_actions.h"
#include "ui/bridge/shared/pairings_singleton.h"
#include "ui/bridge/shared/root_model.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/state_module.h"
#include "ui/format/run_history_texts.h"
#include "ui/harness/demo_data.h"
#include "ui/harness/image_feed_scanner.h"
#include "ui/harness/plain_code_reader.h"
#include "ui/kit/kit_setup.h"
#include "ui/kit/theme.h"
#include "util/errors.h"

// Generated with the module's type registration.
extern void qml_register_types_Wendlemark_Harness();

namespace wendlemark {

// The fixture's file dialogs. The choose-folder dialog answers what the test
// queued (cancelled when nothing was). The open and save dialogs of setup
// files take the queued answers in turn: a path, a cancellation, or a hold,
// which leaves the dialog open until the test answers it; with nothing
// queued they fail as unavailable, as without a host.
class FolderAnswers final : public FileDialogs {
public:
    using Answer = std::optional<std::string>;
    using Promise = std::shared_ptr<QPromise<Answer>>;
    // A queued answer of the file dialogs; held: stays open.
    struct FileAnswer {
        bool held = false;
        Answer path;
    };

    QFuture<Answer> openFile(const FileTypeGroup& types) override {
        return askFile(QStringLiteral("open"), types, {});
    }
    QFuture<Answer> saveFile(const FileTypeGroup& types,
                             const std::string& suggestedName) override {
        return askFile(QStringLiteral("save"), types, suggestedName);
    }
    QFuture<Answer> chooseFolder(const std::string& startFolder) override {
        ++asked;
        lastStart = startFolder;
        Answer answer = std::exchange(next, std::nullopt);
        return QtFuture::makeReadyFuture(std::move(answer));
    }

    // Answers the oldest dialog held open; false when none is.
    bool answerHeld(Answer path) {
        if (held.empty())
            return false;
        Promise promise = held.front();
        held.pop_front();
        if (changed)
            changed();
        promise->addResult(std::move(path));
        promise->finish();
        return true;
    }
    // Forgets the queue and cancels the dialogs held open.
    void clearFiles() {
        fileQueue.clear();
        while (answerHeld(std::nullopt)) {
        }
        filesAsked = 0;
        lastFile.clear();
        if (changed)
            changed();
    }

    Answer next;
    int asked = 0;
    std::string lastStart;  // the start folder of the last dialog
    std::deque<FileAnswer> fileQueue;
    std::deque<Promise> held;
    int filesAsked = 0;
    QVariantMap lastFile;
    std::function<void()> changed;

private:
    QFuture<Answer> askFile(const QString& kind, const FileTypeGroup& types,
                            const std::string& suggestedName) {
        ++filesAsked;
        QStringList extensions;
        for (const std::string& extension : types.extensions)
            extensions.append(QString::fromStdString(extension));
        lastFile = {{QStringLiteral("kind"), kind},
                    {QStringLiteral("label"), QString::fromStdString(types.label)},
                    {QStringLiteral("extensions"), extensions},
                    {QStringLiteral("suggestedName"), QString::fromStdString(suggestedName)}};
        QFuture<Answer> future;
        if (fileQueue.empty()) {
            future = unavailable();
        } else {
            FileAnswer answer = std::move(fileQueue.front());
            fileQueue.pop_front();
            if (answer.held) {
                auto promise = std::make_shared<QPromise<Answer>>();
                promise->start();
                future = promise->future();
                held.push_back(std::move(promise));
            } else {
                future = QtFuture::makeReadyFuture(std::move(answer.path));
            }
        }
        if (changed)
            changed();
        return future;
    }

    static QFuture<Answer> unavailable() {
        return failedFuture<Answer>(
            std::make_exception_ptr(UnsupportedError("File dialogs are not available here")));
    }
};

namespace {

// The fixture that the singleton Harness hands to the engines.
QPointer<UiFixture>& installed() {
    static QPointer<UiFixture> fixture;
    return fixture;
}

// Turns the event loop until `done`, for at most five seconds.
bool settleUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

SyncOp upload(int n) {
    return SyncOp{OpKind::upload, "Incoming/file-" + std::to_string(n) + ".bin", 1'048'576,
                  std::nullopt};
}

std::int64_t whole(const QVariantMap& map, const char* field) {
    return static_cast<std::int64_t>(map.value(QLatin1String(field)).toDouble());
}

// A plan the delete guard stops: `deletes` remote deletes of `targetFiles`
// files, plus two uploads.
SyncPlan guardedPlan(int deletes, int targetFiles) {
    std::vector<SyncOp> ops{upload(1), upload(2)};
    for (int i = 0; i < deletes; ++i)
        ops.push_back(SyncOp{OpKind::deleteRemote,
                             "Old reports/report-" + std::to_string(2010 + i) + ".pdf", 0,
                             std::nullopt});
    return SyncPlan(ops, targetFiles);
}

}  // namespace

UiFixture::UiFixture(QObject* parent)
    : QObject(parent),
      keychain_(std::make_shared<MemorySecretsBackend>()),
      notifications_(std::make_unique<testkit::SilentNotifications>()),
      runner_(std::make_unique<testkit::ScriptedRunner>()),
      timers_(std::make_shared<testkit::ManualTimers>(kStartMs)),
      homeActions_(std::make_shared<HomeActionsSingleton>()) {
    if (!dir_.isValid())
        throw StateError("The fixture's temporary folder cannot be created");
    // A timer out of range is a fault of the code under test: the QML tests
    // fail on any warning.
    testkit::ManualTimers::misuseReporter() = [](const std::string& what) {
        qWarning().noquote() << "Manual timers misused:" << QString::fromStdString(what);
    };
    database_ = std::make_unique<AppDatabase>(
        sqlite::Database(dir_.filePath(QStringLiteral("wendlemark.db")).toStdString()));
    AppStateOptions options;
    options.runner = runner_.get();
    options.timers = timers_;
    // The demo's folders are not on this machine, and the screens show the
    // watch, not its events.
    options.folderWatcher = std::make_shared<testkit::QuietFolderWatcher>();
    options.homeDialogs = homeActions_;
    // The user's update check (App.checkForUpdates) reads the same answers
    // as the automatic one, from a manifest served here.
    options.updateService = [this] {
        UpdateServiceOptions update;
        update.platformKey = "linux";
        update.fetch = [this](const QUrl&) -> QFuture<std::string> {
            if (serving_ && manifestServer_) {
                ManifestFetchSettings settings;
                settings.trustedCertificates = manifestServer_->trustedCertificates();
                return UpdateService::fetchManifest(
                    manifestServer_->url(QStringLiteral("/manifest.json")), settings);
            }
            if (updateFails_)
                return failedFuture<std::string>(
                    std::make_exception_ptr(SocketError("Connection refused")));
            const std::string version = (release_.isEmpty() ? version_ : release_).toStdString();
            const std::string checksum(64, 'a');
            return QtFuture::makeReadyFuture(
                R"({"version":")" + version + R"(","notesUrl":"https://example.com/releases/)" +
                version +
                R"(","platforms":{"linux":{"url":"https://downloads.example.com/wendlemark-)" +
                version + R"(.AppImage","sha256":")" + checksum + R"("}}})");
        };
        return std::make_unique<UpdateService>(
            QUrl(QStringLiteral("https://updates.example.com/manifest.json")),
            UpdateService::lastCheckReader(keychain_), UpdateService::lastCheckWriter(keychain_),
            std::move(update));
    };
    // The interface follows the platform as a test machine reports it: English.
    options.systemLocale = [] { return std::vector<std::string>{"en-US"}; };
    folderAnswers_ = std::make_shared<FolderAnswers>();
    folderAnswers_->changed = [this] { emit fileDialogsChanged(); };
    options.fileDialogs = folderAnswers_;
    state_ = std::make_unique<AppState>(
        *database_, keychain_, dir_.filePath(QStringLiteral("sync_index.db")).toStdString(),
        dir_.filePath(QStringLiteral("known_hosts")).toStdString(), *notifications_,
        timers_->clock(),
        [this] {
            if (packageFails_)
                return failedFuture<PackageInfo>(
                    std::make_exception_ptr(StateError("The package information cannot be read")));
            return QtFuture::makeReadyFuture(PackageInfo{version_.toStdString(), "15"});
        },
        std::move(options));
    module_ = std::make_unique<StateModule>(*state_, homeActions_);
    connect(&module_->pairings(), &PairingsSingleton::removeFinished, this,
            [this] { restoreIndex(); });
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "captureUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "captureUrl");
}

UiFixture::~UiFixture() {
    SettingsActions::setUrlOpener(nullptr);
    manifestServer_.reset();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    module_.reset();
    state_.reset();
    testkit::ManualTimers::misuseReporter() = nullptr;
}

void UiFixture::install(QQmlEngine& engine) {
    installKit(engine);
    installQmlSingletons(state_->l10n(), module_.get());
    // Naming the module's type registration links it in: a static library
    // drops what nothing refers to.
    volatile auto registration = &qml_register_types_Wendlemark_Harness;
    Q_UNUSED(registration);
    installed() = this;
}

UiFixture* HarnessSingleton::create(QQmlEngine*, QJSEngine*) {
    UiFixture* fixture = installed();
    if (fixture != nullptr)
        QQmlEngine::setObjectOwnership(fixture, QQmlEngine::CppOwnership);
    return fixture;
}

SettingsNotifier& UiFixture::settings() {
    return state_->settings();
}

double UiFixture::nowMs() const {
    return static_cast<double>(timers_->nowMs());
}

void UiFixture::setNow(double ms) {
    const auto target = static_cast<std::int64_t>(std::floor(ms));
    if (target == timers_->nowMs())
        return;
    timers_->setNow(target);
    emit nowChanged();
}

RootModel* UiFixture::createRootModel() {
    auto version = [this]() -> QFuture<std::string> {
        if (version_.isEmpty())
            throw StateError("The package information has no version");
        return QtFuture::makeReadyFuture(version_.toStdString());
    };
    auto check = [this](const std::string&) -> QFuture<std::optional<ReleaseInfo>> {
        ++updateChecks_;
        emit updateChecksChanged();
        if (updateFails_)
            throw StateError("The update service failed");
        if (release_.isEmpty())
            return QtFuture::makeReadyFuture(std::optional<ReleaseInfo>());
        ReleaseInfo info{SemanticVersion::parse(release_.toStdString()),
                         QUrl(QStringLiteral("https://downloads.example.com/wendlemark-") +
                              release_ + QStringLiteral(".AppImage")),
                         QUrl(QStringLiteral("https://example.com/releases/") + release_)};
        return QtFuture::makeReadyFuture(std::optional<ReleaseInfo>(std::move(info)));
    };
    auto* model = new RootModel(state_->settings(), version, check, this);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    newestModel_ = model;
    return model;
}

void UiFixture::completeOnboarding() {
    state_->settings().completeOnboarding();
}

void UiFixture::reset() {
    // Onboarding and the settings section: the row must take the defaults
    // below.
    failSettingsWrites(false);
    restoreIndex();
    // Everything stored goes, through the path a setup replacement takes.
    AppState& state = *state_;
    state.database().replaceSetup(SetupDocument{});
    keychain_->holdReads(false);
    keychain_->clear();
    // So are the SSH host keys trusted.
    QFile::remove(dir_.filePath(QStringLiteral("known_hosts")));
    state.settings().save(AppSettings{});
    state.accounts().reload();
    state.pairings().reload();
    state.conflicts().reload();
    // Runs under way are cancelled with their controllers.
    std::vector<QPointer<SyncController>> discarded;
    for (const std::string& id : state.controllers().ids())
        discarded.emplace_back(state.controllers().find(id));
    state.controllers().invalidateAll();
    state.filterRules().invalidateAll();
    state.activityRevision().refresh();
    runner_->calls.clear();
    // A discarded controller cancels its run only once it is deleted, and
    // the coordinator's chain waits for that run until then: a run that the
    // data stored next asks for by itself would wait behind it and start
    // later, in the middle of a test, on data the test has played already.
    for (const QPointer<SyncController>& controller : discarded) {
        if (controller)
            QCoreApplication::sendPostedEvents(controller, QEvent::DeferredDelete);
    }
    const QFuture<void> idle = state.coordinator().whenIdle();
    if (!settleUntil([&] { return idle.isFinished(); }))
        qWarning() << "The runs of the data before did not end";
    // A scheduled request that ended so reported its cancellation on the
    // pairing, through a controller made for it: that goes too.
    state.controllers().invalidateAll();
    setNow(static_cast<double>(kStartMs));

    kitTheme().setMotion(true);
    kitTheme().setSystemDark(false);
    kitTheme().applyModeNow(QStringLiteral("system"));
    openedUrls_.clear();
    emit openedUrlsChanged();
    updateChecks_ = 0;
    emit updateChecksChanged();
    pagesPopped_ = 0;
    emit pagesPoppedChanged();
    version_ = QStringLiteral("2.0.1");
    release_.clear();
    updateFails_ = false;
    // The account and pairing forms.
    folderAnswers_->next.reset();
    folderAnswers_->asked = 0;
    failAccountInserts(false);
    // The setup file dialogs.
    folderAnswers_->clearFiles();
    // The settings section.
    serving_ = false;
    failSettingsWrites(false);
    setUrlOpenFails(false);
    packageFails_ = false;
}

void UiFixture::setThemeMode(const QString& mode) {
    const auto parsed = appThemeModeFromName(mode.toStdString());
    if (!parsed) {
        qWarning() << "Unknown theme mode" << mode;
        return;
    }
    state_->settings().save(state_->settings().state().copyWith({.themeMode = *parsed}));
}

void UiFixture::setLanguage(const QString& language) {
    const auto parsed = appLocaleFromName(language.toStdString());
    if (!parsed) {
        qWarning() << "Unknown language" << language;
        return;
    }
    // The catalogue follows the setting, as in the application.
    state_->settings().save(state_->settings().state().copyWith({.locale = *parsed}));
}

void UiFixture::setSystemDark(bool dark) {
    kitTheme().setSystemDark(dark);
}

void UiFixture::setMotion(bool on) {
    kitTheme().setMotion(on);
}

void UiFixture::setVersion(const QString& version) {
    version_ = version;
}

void UiFixture::setRelease(const QString& version) {
    release_ = version;
}

void UiFixture::setUpdateFails(bool fails) {
    updateFails_ = fails;
}

void UiFixture::pushPage(const QUrl& page, const QVariantMap& properties) {
    if (!newestModel_) {
        qWarning() << "No root model to push a page on";
        return;
    }
    whenFinished(newestModel_->pages()->push(page, properties), this, [this](const QFuture<void>&) {
        ++pagesPopped_;
        emit pagesPoppedChanged();
    });
}

bool UiFixture::waitForFrame(QQuickItem* item, int timeoutMs) {
    if (item == nullptr || item->window() == nullptr)
        return false;
    QQuickWindow* window = item->window();
    QEventLoop loop;
    bool drawn = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    return drawn;
}

QString UiFixture::pixel(QQuickItem* item, int x, int y) {
    if (item == nullptr || item->window() == nullptr) {
        qWarning() << "No window to read a pixel from";
        return {};
    }
    const QImage image = item->window()->grabWindow();
    const QPointF at = item->mapToScene(QPointF(x, y));
    const qreal ratio = image.devicePixelRatio();
    const QPoint point(static_cast<int>(at.x() * ratio), static_cast<int>(at.y() * ratio));
    if (!image.rect().contains(point)) {
        qWarning() << "Pixel" << x << y << "lies outside the window";
        return {};
    }
    return QColor(image.pixel(point)).name();
}

QStringList UiFixture::readCodes(QQuickItem* item) {
    if (item == nullptr || item->window() == nullptr) {
        qWarning() << "No window to read codes from";
        return {};
    }
    return readCodesAsDrawn(item->window()->grabWindow());
}

double UiFixture::devicePixelRatio(QQuickItem* item) {
    return item != nullptr && item->window() != nullptr
               ? item->window()->effectiveDevicePixelRatio()
               : 1.0;
}

void UiFixture::captureUrl(const QUrl& url) {
    openedUrls_ << url.toString();
    emit openedUrlsChanged();
}

// Accounts view.

bool UiFixture::keychainHolds(const QString& accountId) const {
    return keychain_->item(SecretsStore::itemKey(accountId.toStdString())).has_value();
}

void UiFixture::setKeychainFails(bool fails) {
    keychain_->setFailure(
        fails ? std::optional<KeychainError>(KeychainError(5, "No keychain service"))
              : std::nullopt);
}

void UiFixture::holdKeychainReads(bool held) {
    keychain_->holdReads(held);
}

bool UiFixture::keychainReadHeld(const QString& accountId) const {
    const std::vector<std::string> held = keychain_->heldReads();
    return std::find(held.begin(), held.end(), SecretsStore::itemKey(accountId.toStdString())) !=
           held.end();
}

void UiFixture::storeImportedAccount(const QVariantMap& account) {
    state_->database().insertAccount(state_maps::accountFrom(account));
    state_->accounts().reload();
}

void UiFixture::recordAccountOutcome(const QString& accountId, const QString& failure) {
    state_->accounts().recordOutcome(
        accountId.toStdString(),
        failure.isEmpty() ? std::nullopt : std::optional<std::string>(failure.toStdString()));
}

// Activity view.

void UiFixture::addReport(const QString& pairingId, const QVariantMap& report) {
    const auto whole = [&report](const char* field) {
        return static_cast<std::int64_t>(report.value(QString::fromLatin1(field)).toDouble());
    };
    SyncReport run;
    run.pairingId = pairingId.toStdString();
    run.startedAtMs = whole("startedAtMs");
    run.durationMs = whole("durationMs");
    run.filesTransferred = whole("filesTransferred");
    run.filesDeleted = whole("filesDeleted");
    run.status = syncStatusFromName(report.value(QStringLiteral("status")).toString().toStdString())
                     .value_or(SyncStatus::ok);
    state_->database().insertReport(run.pairingId, run);
    state_->activityRevision().refresh();
}

// --- Account and pairing forms ----------------------------------------------

QString UiFixture::environment(const QString& name) const {
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString UiFixture::keychainDigest(const QString& accountId) const {
    const std::optional<std::string> item =
        keychain_->item(SecretsStore::itemKey(accountId.toStdString()));
    if (!item)
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(*item), QCryptographicHash::Sha256)
            .toHex());
}

void UiFixture::failAccountInserts(bool on) {
    sqlite::Database raw(dir_.filePath(QStringLiteral("wendlemark.db")).toStdString());
    raw.exec(on ? "CREATE TRIGGER IF NOT EXISTS harness_no_accounts BEFORE INSERT ON accounts "
                  "BEGIN SELECT RAISE(ABORT, 'accounts are refused by the harness'); END"
                : "DROP TRIGGER IF EXISTS harness_no_accounts");
}

void UiFixture::answerNextFolder(const QString& path) {
    folderAnswers_->next =
        path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString());
}

int UiFixture::foldersAsked() const {
    return folderAnswers_->asked;
}

QString UiFixture::lastFolderStart() const {
    return QFile::decodeName(QByteArray::fromStdString(folderAnswers_->lastStart));
}

// --- Pairing detail screen -----------------------------------------------------

ConflictRowValue UiFixture::addConflict(const QString& pairingId, const QString& relPath,
                                        const QString& conflictRelPath) {
    const std::string id = pairingId.toStdString();
    database_->insertConflict(id, {relPath.toStdString(), conflictRelPath.toStdString(), "laptop"},
                              static_cast<std::int64_t>(nowMs()));
    state_->conflicts().reload();
    for (const ConflictRow& row : database_->listOpenConflicts(id)) {
        if (row.relPath == relPath.toStdString() &&
            row.conflictRelPath == conflictRelPath.toStdString())
            return ConflictRowValue(row);
    }
    return {};
}

QVariant UiFixture::conflictRows(const QVariantList& rows) const {
    QList<ConflictRowValue> values;
    for (const QVariant& row : rows) {
        if (row.metaType() == QMetaType::fromType<ConflictRowValue>()) {
            values.append(row.value<ConflictRowValue>());
            continue;
        }
        const QVariantMap map = row.toMap();
        values.append(ConflictRowValue(
            {static_cast<std::int64_t>(map.value(QStringLiteral("id")).toDouble()),
             map.value(QStringLiteral("relPath")).toString().toStdString(),
             map.value(QStringLiteral("conflictRelPath")).toString().toStdString()}));
    }
    return QVariant::fromValue(values);
}

QString UiFixture::conflictResolution(double conflictId) {
    sqlite::Database raw(dir_.filePath(QStringLiteral("wendlemark.db")).toStdString());
    auto st = raw.prepare("SELECT resolution, resolved_at_ms FROM conflicts WHERE id = ?");
    st.bind(1, static_cast<std::int64_t>(conflictId));
    if (!st.step() || st.columnText(0).empty())
        return {};
    return QString::fromStdString(st.columnText(0) + "@" + std::to_string(st.columnInt64(1)));
}

QVariantMap UiFixture::openConflictCounts() const {
    return state_maps::toMap(state_->conflicts().state());
}

}  // namespace wendlemark

namespace wendlemark {

void UiFixture::loadDemo() {
    reset();
    try {
        storeDemoData(*state_, *keychain_,
                      dir_.filePath(QStringLiteral("wendlemark.db")).toStdString(), kStartMs);
    } catch (const std::exception& e) {
        qWarning().noquote() << "The demo data could not be stored:" << e.what();
        return;
    }
    const bool played = progressRun(QString::fromLatin1(demo::kSyncing), 12, 40,
                                    QStringLiteral("Albums/Northern Lights/07 - Aurora.flac")) &&
                        stopAtDeleteGuard(QString::fromLatin1(demo::kAttention), 14, 30) &&
                        startRun(QString::fromLatin1(demo::kError)) &&
                        failRun(QString::fromLatin1(demo::kError),
                                QStringLiteral("HttpError: 401 Bad credentials"));
    if (!played)
        qWarning() << "The demo's runs could not be played";
}

testkit::ScriptedRunner::Call* UiFixture::runOf(const QString& pairingId) {
    const std::string id = pairingId.toStdString();
    for (auto it = runner_->calls.rbegin(); it != runner_->calls.rend(); ++it) {
        if ((*it)->request.pairing.pairingId == id && !(*it)->closed)
            return it->get();
    }
    return nullptr;
}

testkit::ScriptedRunner::Call* UiFixture::openRun(const QString& pairingId) {
    if (auto* call = runOf(pairingId))
        return call;
    return startRun(pairingId) ? runOf(pairingId) : nullptr;
}

bool UiFixture::hasRun(const QString& pairingId) {
    return runOf(pairingId) != nullptr;
}

bool UiFixture::startRun(const QString& pairingId) {
    if (state_->pairings().find(pairingId.toStdString()) == nullptr) {
        qWarning() << "No pairing" << pairingId << "to run";
        return false;
    }
    if (runOf(pairingId) != nullptr)
        return true;
    const std::string id = pairingId.toStdString();
    SyncControllerRegistry& controllers = state_->controllers();
    // The coordinator starts runs of its own (a watched pairing when its
    // watch is armed, an interval already due), and one of them may still be
    // reading its credentials: the controller would refuse a second run, so
    // that one is waited for and played instead.
    if (!controllers.controller(id).isRunning())
        (void)controllers.controller(id).syncNow();
    // The run reaches the runner once the credentials are read; a refusal or
    // a failure before the runner leaves the controller idle.
    settleUntil([&] {
        if (runOf(pairingId) != nullptr)
            return true;
        const SyncController* controller = controllers.find(id);
        return controller == nullptr || !controller->isRunning();
    });
    return runOf(pairingId) != nullptr;
}

bool UiFixture::progressRun(const QString& pairingId, int done, int total, const QString& path) {
    auto* call = openRun(pairingId);
    if (call == nullptr)
        return false;
    std::vector<SyncOp> ops;
    for (int i = 0; i < total; ++i)
        ops.push_back(upload(i));
    call->listener.onEvent(PlanReady{SyncPlan(ops, total)});
    for (int i = 0; i < done && i < total; ++i)
        call->listener.onEvent(OpCompleted{ops[static_cast<std::size_t>(i)]});
    if (!path.isEmpty())
        call->listener.onEvent(
            OpStarted{SyncOp{OpKind::upload, path.toStdString(), 8'388'608, std::nullopt}});
    return true;
}

bool UiFixture::moveBytes(const QString& pairingId, int op, double bytes) {
    auto* call = runOf(pairingId);
    if (call == nullptr)
        return false;
    call->listener.onEvent(OpProgress{upload(op), static_cast<std::int64_t>(bytes)});
    return true;
}

bool UiFixture::finishRun(const QString& pairingId, const QVariantMap& fields) {
    auto* call = openRun(pairingId);
    if (call == nullptr)
        return false;
    SyncReport report;
    report.pairingId = pairingId.toStdString();
    report.startedAtMs = timers_->nowMs() - whole(fields, "durationMs");
    report.durationMs = whole(fields, "durationMs");
    report.filesTransferred = whole(fields, "filesTransferred");
    report.bytesTransferred = whole(fields, "bytesTransferred");
    report.filesDeleted = whole(fields, "filesDeleted");
    report.status =
        syncStatusFromName(
            fields.value(QStringLiteral("status"), QStringLiteral("ok")).toString().toStdString())
            .value_or(SyncStatus::ok);
    for (const QVariant& note : fields.value(QStringLiteral("notes")).toList())
        report.notes.push_back(note.toString().toStdString());
    call->listener.onEvent(CycleCompleted{report});
    call->closed = true;
    call->listener.onDone();
    return true;
}

bool UiFixture::failRun(const QString& pairingId, const QString& message) {
    auto* call = openRun(pairingId);
    if (call == nullptr)
        return false;
    // As the worker runner reports a failure inside the run.
    call->listener.onError(StateError(message.toStdString()));
    call->closed = true;
    call->listener.onDone();
    return true;
}

bool UiFixture::stopAtDeleteGuard(const QString& pairingId, int deletes, int targetFiles) {
    auto* call = openRun(pairingId);
    if (call == nullptr)
        return false;
    call->listener.onEvent(NeedsAttention{guardedPlan(deletes, targetFiles)});
    call->closed = true;
    call->listener.onDone();
    return true;
}

bool UiFixture::setStatus(const QString& pairingId, const QVariantMap& status) {
    const QString kind = status.value(QStringLiteral("kind")).toString();
    if (kind == u"syncing")
        return progressRun(pairingId, static_cast<int>(whole(status, "done")),
                           static_cast<int>(whole(status, "total")),
                           status.value(QStringLiteral("path")).toString());
    if (kind == u"attention") {
        const QVariantMap plan = status.value(QStringLiteral("plan")).toMap();
        return stopAtDeleteGuard(pairingId, static_cast<int>(whole(plan, "deleteCount")),
                                 static_cast<int>(whole(plan, "targetFileCount")));
    }
    if (kind == u"error")
        return failRun(pairingId, status.value(QStringLiteral("message")).toString());
    if (kind == u"idle")
        return finishRun(pairingId, status.value(QStringLiteral("report")).toMap());
    qWarning() << "Unknown status kind" << kind;
    return false;
}

PairingStatusValue UiFixture::pairingStatus(const QVariantMap& status) const {
    const QString kind = status.value(QStringLiteral("kind")).toString();
    if (kind == u"syncing") {
        const QVariant path = status.value(QStringLiteral("path"));
        return PairingStatusValue(StatusSyncing{
            .done = whole(status, "done"),
            .total = whole(status, "total"),
            .currentPath = path.isValid() && !path.isNull()
                               ? std::optional<std::string>(path.toString().toStdString())
                               : std::nullopt,
            .bytesDone = whole(status, "bytesDone"),
            .bytesTotal = whole(status, "bytesTotal"),
        });
    }
    if (kind == u"attention") {
        const QVariantMap plan = status.value(QStringLiteral("plan")).toMap();
        return PairingStatusValue(
            StatusAttention{guardedPlan(static_cast<int>(whole(plan, "deleteCount")),
                                        static_cast<int>(whole(plan, "targetFileCount")))});
    }
    if (kind == u"error")
        return PairingStatusValue(
            StatusError{status.value(QStringLiteral("message")).toString().toStdString()});
    const QVariant report = status.value(QStringLiteral("report"));
    if (!report.isValid() || report.isNull())
        return PairingStatusValue(StatusIdle{});
    return PairingStatusValue(StatusIdle{syncReportFromMap(report.toMap())});
}

SyncPlanValue UiFixture::syncPlan(const QVariantMap& plan) const {
    std::vector<SyncOp> ops;
    for (const QVariant& item : plan.value(QStringLiteral("ops")).toList()) {
        const QVariantMap op = item.toMap();
        const QString kind = op.value(QStringLiteral("kind")).toString();
        const std::optional<OpKind> known = opKindFromName(kind.toStdString());
        if (!known)
            qWarning() << "Unknown operation kind" << kind;
        ops.push_back(SyncOp{known.value_or(OpKind::upload),
                             op.value(QStringLiteral("relPath")).toString().toStdString(),
                             whole(op, "sizeBytes"), std::nullopt});
    }
    return SyncPlanValue(SyncPlan(std::move(ops), whole(plan, "targetFileCount")));
}

PairingValue UiFixture::pairing(const QVariantMap& pairing) const {
    try {
        return PairingValue(state_maps::pairingFrom(pairing));
    } catch (const std::exception& e) {
        qWarning() << "Not a pairing:" << e.what();
        return {};
    }
}

AccountValue UiFixture::account(const QVariantMap& account) const {
    try {
        return AccountValue(state_maps::accountFrom(account), CredentialsState::unknown);
    } catch (const std::exception& e) {
        qWarning() << "Not an account:" << e.what();
        return {};
    }
}

ScheduleRuntimeValue UiFixture::scheduleRuntime(double nextRunAtMs, bool watching) const {
    return ScheduleRuntimeValue(ScheduleRuntime{
        .nextRunAtMs = static_cast<std::int64_t>(nextRunAtMs), .watching = watching});
}

RunHistoryModel* UiFixture::runHistory(const QVariantList& reports) const {
    std::vector<SyncReport> records;
    records.reserve(static_cast<std::size_t>(reports.size()));
    for (const QVariant& report : reports)
        records.push_back(syncReportFromMap(report.toMap()));
    auto* model = new RunHistoryModel;
    model->setReports(std::move(records));
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

FilterRuleValue UiFixture::filterRule(const QVariantMap& rule) const {
    try {
        return FilterRuleValue(filterRuleFromMap(rule));  // throw ArgumentError, FormatError
    } catch (const Error& e) {
        qWarning("The harness was given a rule it refuses: %s", e.what());
        return {};
    }
}

QVariantList UiFixture::filterRuleMaps(const FilterRulesModel* rules) const {
    return rules != nullptr ? state_maps::toList(rules->records()) : QVariantList();
}

void UiFixture::failNextPairingRemoval() {
    if (indexBroken_)
        return;
    const QString index = dir_.filePath(QStringLiteral("sync_index.db"));
    QFile::remove(index + QStringLiteral(".aside"));
    if (QFile::exists(index))
        QFile::rename(index, index + QStringLiteral(".aside"));
    // A folder where the index file belongs: opening it fails.
    indexBroken_ = QDir().mkpath(index);
    if (!indexBroken_)
        qWarning() << "The sync index could not be broken";
}

void UiFixture::restoreIndex() {
    if (!indexBroken_)
        return;
    indexBroken_ = false;
    const QString index = dir_.filePath(QStringLiteral("sync_index.db"));
    QDir(index).removeRecursively();
    if (QFile::exists(index + QStringLiteral(".aside")))
        QFile::rename(index + QStringLiteral(".aside"), index);
}

// --- Home screen (pairings) -------------------------------------------------

int UiFixture::runnerCalls() const {
    return static_cast<int>(runner_->calls.size());
}

// --- Pairing detail screen -----------------------------------------------------

QString UiFixture::detailFolder() {
    const QString folder = dir_.filePath(QStringLiteral("detail-files"));
    QDir().mkpath(folder);
    return folder;
}

void UiFixture::writeDetailFile(const QString& relPath, double size, double modifiedMs) {
    const QString path = QDir(detailFolder()).filePath(relPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray(static_cast<int>(size), 'x')) != static_cast<qint64>(size)) {
        qWarning() << "cannot write" << path;
        return;
    }
    file.flush();  // else closing writes the rest and stamps the time anew
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(modifiedMs)),
                     QFileDevice::FileModificationTime);
}

// --- Plan dialogs ----------------------------------------------------------

QVariantList UiFixture::runRequests(const QString& pairingId) const {
    QVariantList requests;
    for (const auto& call : runner_->calls) {
        const SyncRunRequest& request = call->request;
        if (request.pairing.pairingId != pairingId.toStdString())
            continue;
        requests.append(QVariantMap{
            {QStringLiteral("previewOnly"), request.previewOnly},
            {QStringLiteral("approvedDeleteCount"),
             request.approvedDeleteCount
                 ? QVariant(static_cast<double>(*request.approvedDeleteCount))
                 : QVariant()},
        });
    }
    return requests;
}

bool UiFixture::endRunWithPlan(const QString& pairingId, int uploads) {
    auto* call = runOf(pairingId);
    if (call == nullptr)
        return false;
    std::vector<SyncOp> ops;
    for (int i = 0; i < uploads; ++i)
        ops.push_back(upload(i));
    call->listener.onEvent(PlanReady{SyncPlan(ops, uploads)});
    call->closed = true;
    call->listener.onDone();
    return true;
}

// --- Setup file dialogs --------------------------------------------------------

void UiFixture::answerNextFile(const QString& path) {
    folderAnswers_->fileQueue.push_back(
        {false, path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString())});
}

void UiFixture::holdNextFile() {
    folderAnswers_->fileQueue.push_back({true, std::nullopt});
}

bool UiFixture::answerHeldFile(const QString& path) {
    return folderAnswers_->answerHeld(
        path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString()));
}

int UiFixture::filesAsked() const {
    return folderAnswers_->filesAsked;
}

int UiFixture::filesHeld() const {
    return static_cast<int>(folderAnswers_->held.size());
}

QVariantMap UiFixture::lastFileDialog() const {
    return folderAnswers_->lastFile;
}

}  // namespace wendlemark

// --- Onboarding and the settings section ------------------------------------

namespace wendlemark {

void UiFixture::serveManifest(const QString& version) {
    servedVersion_ = version;
    serving_ = true;
    if (manifestServer_)
        return;
    manifestServer_ = std::make_unique<testkit::TestHttpsServer>(
        [this](const QByteArray&) -> testkit::TestHttpReply {
            if (servedVersion_.isEmpty())
                return testkit::TestHttpReply{.status = 500, .body = "unavailable"};
            const QByteArray served = servedVersion_.toUtf8();
            return testkit::TestHttpReply{
                .status = 200,
                .headers = {{"Content-Type", "application/json"}},
                .body =
                    R"({"version":")" + served + R"(","notesUrl":"https://example.com/releases/)" +
                    served +
                    R"(","platforms":{"linux":{"url":"https://downloads.example.com/wendlemark-)" +
                    served + R"(.AppImage","sha256":")" + QByteArray(64, 'a') + R"("}}})"};
        });
}

void UiFixture::failPackageInfo(bool fails) {
    packageFails_ = fails;
}

int UiFixture::manifestRequests() const {
    return manifestServer_ ? static_cast<int>(manifestServer_->requests().size()) : 0;
}

void UiFixture::failSettingsWrites(bool on) {
    sqlite::Database raw(dir_.filePath(QStringLiteral("wendlemark.db")).toStdString());
    if (on) {
        raw.exec(
            "CREATE TRIGGER IF NOT EXISTS harness_no_settings_insert BEFORE INSERT ON settings "
            "BEGIN SELECT RAISE(ABORT, 'settings are refused by the harness'); END");
        raw.exec(
            "CREATE TRIGGER IF NOT EXISTS harness_no_settings_update BEFORE UPDATE ON settings "
            "BEGIN SELECT RAISE(ABORT, 'settings are refused by the harness'); END");
    } else {
        raw.exec("DROP TRIGGER IF EXISTS harness_no_settings_insert");
        raw.exec("DROP TRIGGER IF EXISTS harness_no_settings_update");
    }
}

QString UiFixture::writeSetupFile(const QString& name, const QString& text) {
    const QString folder = dir_.filePath(QStringLiteral("setup-files"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    // A new file: an earlier one may have lost its permissions.
    QFile::remove(path);
    QFile file(path);
    const QByteArray content = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        qWarning() << "cannot write" << path;
        return {};
    }
    return path;
}

bool UiFixture::setFileReadable(const QString& path, bool readable) {
    return QFile::setPermissions(path, readable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                : QFileDevice::Permissions());
}

bool UiFixture::readsEveryFile() const {
    return ::geteuid() == 0;
}

QString UiFixture::storedDigest() {
    sqlite::Database raw(dir_.filePath(QStringLiteral("wendlemark.db")).toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char* table : {"accounts", "pairings", "filter_rules", "settings"}) {
        auto st = raw.prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        while (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i)
                hash.addData(QByteArray::fromStdString(st.columnText(i) + "\x1f"));
            hash.addData(QByteArrayLiteral("\x1e"));
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

void UiFixture::setUrlOpenFails(bool fails) {
    if (fails)
        SettingsActions::setUrlOpener([](const QUrl&) { return false; });
    else
        SettingsActions::setUrlOpener(nullptr);
}

QString UiFixture::clipboardText() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

// --- Account form: stopping a connection test -----------------------------------

int UiFixture::silentPort() {
    if (silentSocket_)
        return silentPort_;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    silentSocket_ = std::shared_ptr<const int>(new int(fd), [](const int* owned) {
        ::close(*owned);
        delete owned;
    });
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        silentSocket_.reset();
        return 0;
    }
    silentPort_ = ntohs(addr.sin_port);
    return silentPort_;
}

int UiFixture::runningWorkers() const {
    return static_cast<int>(state_->workers().runningCount());
}

}  // namespace wendlemark
