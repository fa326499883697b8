#include "ui/harness/ui_fixture.h"

#include <QtQml/qqml.h>

#include <QColor>
#include <QDebug>
#include <QDesktopServices>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

#include "data/memory_secrets_backend.h"
#include "data/setup_document.h"
#include "services/semantic_version.h"
#include "services/when_finished.h"
#include "state/app_state.h"
#include "state/l10n_cell.h"
#include "state/settings_notifier.h"
#include "testing/manual_timers.h"
#include "testing/scripted_runner.h"
#include "testing/silent_notifications.h"
#include "ui/bridge/root_model.h"
#include "ui/bridge/state_module.h"
#include "ui/kit/kit_setup.h"
#include "ui/kit/theme.h"
#include "util/errors.h"

namespace wendlemark {

UiFixture::UiFixture(QObject* parent)
    : QObject(parent),
      keychain_(std::make_shared<MemorySecretsBackend>()),
      notifications_(std::make_unique<testkit::SilentNotifications>()),
      runner_(std::make_unique<testkit::ScriptedRunner>()),
      timers_(std::make_shared<testkit::ManualTimers>(kStartMs)) {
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
    // The interface follows the platform as a test machine reports it: English.
    options.systemLocale = [] { return std::string("en-US"); };
    state_ = std::make_unique<AppState>(
        *database_, keychain_, dir_.filePath(QStringLiteral("sync_index.db")).toStdString(),
        dir_.filePath(QStringLiteral("known_hosts")).toStdString(), *notifications_,
        timers_->clock(),
        [this] {
            return QtFuture::makeReadyFuture(PackageInfo{version_.toStdString(), "15"});
        },
        std::move(options));
    module_ = std::make_unique<StateModule>(*state_);
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "captureUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "captureUrl");
}

UiFixture::~UiFixture() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    module_.reset();
    state_.reset();
    testkit::ManualTimers::misuseReporter() = nullptr;
}

void UiFixture::install(QQmlEngine& engine) {
    installKit(engine);
    L10nCell::registerQmlSingleton(&state_->l10n());
    module_->registerTypes();
    qmlRegisterSingletonInstance("Wendlemark.Harness", 1, 0, "Harness", this);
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

QObject* UiFixture::createRootModel() {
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
    // Everything stored goes, through the path a setup replacement takes.
    AppState& state = *state_;
    state.database().replaceSetup(SetupDocument{});
    keychain_->clear();
    state.settings().save(AppSettings{});
    state.accounts().reload();
    state.pairings().reload();
    state.conflicts().reload();
    // Runs under way are cancelled with their controllers.
    state.controllers().invalidateAll();
    state.filterRules().invalidateAll();
    state.activityRevision().refresh();
    runner_->calls.clear();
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

void UiFixture::captureUrl(const QUrl& url) {
    openedUrls_ << url.toString();
    emit openedUrlsChanged();
}

}  // namespace wendlemark
