#include "app/app_main.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickView>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

#include "app/desktop_status_bridge.h"
#include "app/frame_probe.h"
#include "app/startup_log.h"
#include "data/app_database.h"
#include "services/shell/desktop_shell.h"
#include "services/shell/notification_service.h"
#include "services/shell/shell_log.h"
#include "services/shell/system_notifier_api.h"
#include "services/when_finished.h"
#include "state/l10n_cell.h"
#include "ui/bridge/home/home_actions_singleton.h"
#include "ui/bridge/shared/root_model.h"
#include "ui/bridge/shared/state_module.h"
#include "ui/bridge/shared/toolkit_language.h"
#include "ui/kit/kit_metrics.h"
#include "ui/kit/kit_setup.h"
#include "ui/kit/theme.h"
#include "util/errors.h"

namespace wendlemark {

Q_LOGGING_CATEGORY(lcStartup, "wendlemark.startup", QtInfoMsg)

namespace {

const QUrl kLaunchAppUrl(QStringLiteral("qrc:/Wendlemark/Screens/LaunchApp.qml"));
const QUrl kRootUrl(QStringLiteral("qrc:/Wendlemark/Screens/WendlemarkApp.qml"));
const QUrl kRootImportsUrl(QStringLiteral("qrc:/Wendlemark/Screens/RootImports.qml"));
constexpr char kIndexFileName[] = "sync_index.db";
// The trusted SSH host keys of every provider the application builds.
constexpr char kKnownHostsFileName[] = "known_hosts";
// A window that is visible but never exposed (on another workspace, say)
// draws no frame; start-up must not wait for one for ever.
constexpr int kFirstFrameFallbackMs = 2000;

AppMain::Options defaultOptions() {
    return AppMain::Options{
        AppMain::kWorkerJoinLimit,
        [] { QCoreApplication::quit(); },
        [] {
            std::fflush(nullptr);
            ::_exit(0);
        },
        {},
    };
}

QString qmlErrors(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const QQmlError& error : errors)
        lines << error.toString();
    return lines.join(u'\n');
}

}  // namespace

AppMain::AppMain(HostServices host) : AppMain(std::move(host), defaultOptions()) {}

AppMain::AppMain(HostServices host, Options options)
    : host_(std::move(host)), options_(std::move(options)) {
    if (host_.view == nullptr || host_.notifications == nullptr || !host_.keychain ||
        host_.tray == nullptr || host_.window == nullptr || host_.launchAtStartup == nullptr ||
        !host_.folderWatcher) {
        throw ArgumentError("The application needs every host service");
    }
    const AppMain::Options defaults = defaultOptions();
    if (!options_.endEventLoop)
        options_.endEventLoop = defaults.endEventLoop;
    if (!options_.exitNow)
        options_.exitNow = defaults.exitNow;
}

AppMain::~AppMain() {
    releaseState();
}

std::filesystem::path AppMain::supportDirectory() const {
    return std::filesystem::path(host_.supportDirectory.toStdString());
}

std::filesystem::path AppMain::indexPathIn(const std::filesystem::path& supportDirectory) {
    return supportDirectory / kIndexFileName;
}

void AppMain::start() {
    if (stage_ != Stage::created)
        throw StateError("The application starts only once");
    stage_ = Stage::launching;
    // Until the shell takes over the window's close button, closing the
    // window ends the application: otherwise a start-up that stopped would
    // leave a process with nothing on screen.
    host_.view->installEventFilter(this);
    showLaunchScreen();
    afterNextFrame([this] {
        qCInfo(lcStartup) << "Launch screen shown";
        emit launchScreenShown();
        runStartup();
    });
}

bool AppMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && !shell_ && stage_ != Stage::quitting) {
        // After the close itself, which the host's window lets through.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!host_.view->isVisible())
                    quit();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void AppMain::showLaunchScreen() {
    QQuickView& view = *host_.view;
    installFrameProbe(view);
    try {
        installKit(*view.engine(), KitFonts::launch);  // throw StateError
    } catch (...) {
        qCWarning(lcStartup).noquote()
            << "The screens' kit is incomplete:"
            << QString::fromStdString(errorText(std::current_exception()));
    }
    if (host_.colorScheme != nullptr) {
        Theme& theme = kitTheme();
        theme.setSystemDark(host_.colorScheme->isDark());
        connect(host_.colorScheme, &SystemColorScheme::darkChanged, &theme, &Theme::setSystemDark);
        // Sheets and switches read it when they move.
        setPlatformReducedMotion(host_.colorScheme->reducedMotion());
        connect(host_.colorScheme, &SystemColorScheme::reducedMotionChanged, this,
                &setPlatformReducedMotion);
    }
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("version"), host_.package.version}});
    view.setSource(kLaunchAppUrl);
    if (view.status() == QQuickView::Error)
        qCWarning(lcStartup).noquote() << "The launch screen failed:" << qmlErrors(view.errors());
    // The root is made synchronously, and QML's loader thread must first
    // load the modules it imports and the standard controls it uses: start
    // that now, beside the launch screen's first frame and start-up's steps.
    rootImports_ = new QQmlComponent(view.engine(), kRootImportsUrl, QQmlComponent::Asynchronous,
                                     view.engine());
}

void AppMain::afterNextFrame(std::function<void()> fn) {
    QQuickView& view = *host_.view;
    auto once = std::make_shared<std::function<void()>>(std::move(fn));
    auto run = [once] {
        if (*once)
            std::exchange(*once, nullptr)();
    };
    if (!view.isVisible()) {
        QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
        return;
    }
    // Queued: the frame's own signal comes from inside the scene graph's
    // rendering, where no root may be replaced.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        &view, &QQuickWindow::frameSwapped, this,
        [connection, run] {
            disconnect(*connection);
            run();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(kFirstFrameFallbackMs, this, [connection, run] {
        disconnect(*connection);
        run();
    });
}

void AppMain::runStartup() {
    if (stage_ != Stage::launching)
        return;
    // Step 3: the host's window-control component is ready once it exists.
    try {
        openStorage();  // steps 4 to 6
    } catch (...) {
        return fail(QStringLiteral("Opening the application database"), std::current_exception());
    }
    try {
        buildNotifications();  // step 7
    } catch (...) {
        return fail(QStringLiteral("Setting up notifications"), std::current_exception());
    }
    try {
        createState();  // step 8
    } catch (...) {
        return fail(QStringLiteral("Loading the application's state"), std::current_exception());
    }
    startShell();  // step 9, then 10 and 11 once it has started
}

void AppMain::openStorage() {
    const std::filesystem::path dir = supportDirectory();
    if (dir.empty())
        throw StateError("The application-support folder cannot be found");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw StateError("The application-support folder " + dir.string() +
                         " cannot be created: " + ec.message());
    }
    const std::filesystem::path file = dir / kAppDatabaseFileName;
    database_ = std::make_unique<AppDatabase>(sqlite::Database(file.string()));  // throw
    indexPath_ = indexPathIn(dir).string();
    qCInfo(lcStartup).noquote() << "Application database" << QString::fromStdString(file.string())
                                << "at schema version" << database_->userVersion();
}

void AppMain::buildNotifications() {
    const LocalizationsSource texts = [this] { return localizations(); };
    notifications_ = std::make_unique<NotificationService>(
        std::make_unique<SystemNotifierApi>(*host_.notifications, texts, 0),
        [this] { return notificationsEnabled(); }, texts);
}

void AppMain::createState() {
    const std::filesystem::path dir = supportDirectory();
    AppState::Clock nowMs = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    PackageInfoReader packageInfo = [package = host_.package] {
        return QtFuture::makeReadyFuture(
            PackageInfo{package.version.toStdString(), package.buildNumber.toStdString()});
    };
    AppStateOptions stateOptions = options_.state;
    stateOptions.folderWatcher = host_.folderWatcher;
    if (!stateOptions.homeDialogs) {
        homeActions_ = std::make_shared<HomeActionsSingleton>();
        stateOptions.homeDialogs = homeActions_;
    }
    state_ = std::make_unique<AppState>(
        *database_, host_.keychain, indexPath_, (dir / kKnownHostsFileName).string(),
        *notifications_, std::move(nowMs), std::move(packageInfo), std::move(stateOptions));
}

void AppMain::startShell() {
    const LocalizationsSource texts = [this] { return localizations(); };
    try {
        shell_ = std::make_unique<DesktopShell>(DesktopShell::Parts{
            .window = std::make_unique<WindowManagerApi>(*host_.window),
            .tray = std::make_unique<TrayManagerApi>(*host_.tray, texts),
            .launchAtStartup = std::make_unique<LaunchAtStartupPluginApi>(*host_.launchAtStartup),
            .onSyncAll =
                [this] {
                    if (!state_)
                        return QtFuture::makeReadyFuture();
                    return state_->coordinator().syncAll();
                },
            .closeToTray = [this] { return state_ && state_->settings().state().closeToTray; },
            .launchAtLogin = [this] { return state_ && state_->settings().state().launchAtLogin; },
            .localizations = texts,
            .notifications = notifications_.get(),
        });
    } catch (...) {
        return fail(QStringLiteral("Setting up the desktop shell"), std::current_exception());
    }
    QFuture<void> started;
    try {
        started = shell_->start();
    } catch (...) {
        return fail(QStringLiteral("Starting the desktop shell"), std::current_exception());
    }
    whenFinished(started, this, [this](QFuture<void> future) {
        if (stage_ != Stage::launching)
            return;
        try {
            resultOrCancelled(future, StateError("The desktop shell's start was cancelled"));
        } catch (...) {
            return fail(QStringLiteral("Starting the desktop shell"), std::current_exception());
        }
        startCoordinator();
    });
}

void AppMain::startCoordinator() {
    try {
        // Its first use applies the stored pairings: interval timers and
        // folder watches start here, before the root is shown.
        state_->coordinator();
        coordinatorStarted_ = true;
    } catch (...) {
        return fail(QStringLiteral("Starting the sync coordinator"), std::current_exception());
    }
    showRoot();
}

void AppMain::showRoot() {
    QQuickView& view = *host_.view;
    try {
        installKitFonts();  // throw StateError
    } catch (...) {
        qCWarning(lcStartup).noquote()
            << "The screens' kit is incomplete:"
            << QString::fromStdString(errorText(std::current_exception()));
    }
    try {
        // The screens' singletons over the state, and the catalogue of the
        // language setting as L10n.
        stateModule_ = std::make_unique<StateModule>(*state_, homeActions_);
        installQmlSingletons(state_->l10n(), stateModule_.get());
        // The root's one argument is its model over the state.
        toolkitLanguage_ = std::make_unique<ToolkitLanguage>(state_->l10n());
        rootModel_.reset(RootModel::create(*state_));
        QQmlEngine::setObjectOwnership(rootModel_.get(), QQmlEngine::CppOwnership);
        // Sized from the start: a root made at 0 × 0 and resized afterwards
        // would first build its narrow layout, then lay out everything again.
        view.setInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(rootModel_.get())},
             {QStringLiteral("width"), view.width()},
             {QStringLiteral("height"), view.height()}});
        view.setSource(kRootUrl);
        if (rootImports_ != nullptr) {
            // Only a head start: the root loads what it imports itself.
            if (rootImports_->isError()) {
                qCDebug(lcStartup).noquote() << "Loading the root's imports ahead failed:"
                                             << qmlErrors(rootImports_->errors());
            }
            delete rootImports_.data();
        }
        if (view.status() == QQuickView::Error)
            throw StateError(qmlErrors(view.errors()).toStdString());
        bridge_ = std::make_unique<DesktopStatusBridge>(*state_, *shell_);
    } catch (...) {
        return fail(QStringLiteral("Showing the application"), std::current_exception());
    }
    stage_ = Stage::running;
    afterNextFrame([this] {
        qCInfo(lcStartup) << "Application shown";
        emit rootShown();
    });
}

AppLocalizations AppMain::localizations() const {
    // Nothing asks before the state exists; should something do so, English.
    return state_ ? state_->outsideWindowLocalizations() : l10n(nullptr);
}

bool AppMain::notificationsEnabled() const {
    if (!state_)
        throw StateError("The application's state does not exist yet");
    return state_->settings().state().notificationsEnabled;
}

void AppMain::fail(const QString& step, std::exception_ptr error) {
    stage_ = Stage::failed;
    failure_ = QString::fromStdString(errorText(error));
    qCCritical(lcStartup).noquote() << step << "failed:" << failure_;
    qCCritical(lcStartup) << "Start-up stopped; the launch screen stays and no sync runs";
    emit startFailed(failure_);
}

void AppMain::quit() {
    if (stage_ == Stage::quitting)
        return;
    stage_ = Stage::quitting;
    qCInfo(lcStartup) << "Quitting";
    bool joined = true;
    if (state_) {
        // No run starts from now on; the runs under way are asked to stop.
        bridge_.reset();
        if (coordinatorStarted_)
            state_->coordinator().dispose();
        joined = state_->workers().stopAllWithin(options_.workerJoinLimit);
        if (joined) {
            // Before the event loop turns again, so that the stopped runs'
            // ends, still queued, are dropped with their controllers rather
            // than recorded as failures.
            releaseState();
        } else {
            qCWarning(lcStartup) << "Runs still going after" << options_.workerJoinLimit.count()
                                 << "ms; ending at once";
        }
    }
    if (database_) {
        // The runs the quit stopped end here, each a failed run that says it
        // was interrupted; their own ends were dropped above, unrecorded.
        try {
            using namespace std::chrono;
            database_->recordInterruptedRuns(
                duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
        } catch (...) {
            qCWarning(lcStartup).noquote()
                << "The stopped runs could not be recorded:"
                << QString::fromStdString(errorText(std::current_exception()));
        }
        database_->close();
    }
    if (!joined) {
        // The state stays: its workers would hold its destruction for ever.
        options_.exitNow();
        return;
    }
    options_.endEventLoop();
}

void AppMain::releaseState() {
    bridge_.reset();
    if (state_ && host_.view != nullptr && host_.view->source() == kRootUrl) {
        // The root's bindings read the state's cells.
        host_.view->setSource(QUrl());
    }
    rootModel_.reset();
    stateModule_.reset();
    toolkitLanguage_.reset();
    state_.reset();
    homeActions_.reset();
}

}  // namespace wendlemark
