#include "ui/harness/ui_fixture.h"

#include <QtQml/qqml.h>

#include <QColor>
#include <QDebug>
#include <QDesktopServices>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "l10n/app_localizations.h"
#include "services/semantic_version.h"
#include "services/when_finished.h"
#include "state/l10n_cell.h"
#include "state/settings_notifier.h"
#include "ui/bridge/root_model.h"
#include "ui/kit/kit_setup.h"
#include "ui/kit/theme.h"
#include "util/errors.h"

namespace wendlemark {

UiFixture::UiFixture(QObject* parent) : QObject(parent) {
    if (!dir_.isValid())
        throw StateError("The fixture's temporary folder cannot be created");
    database_ = std::make_unique<AppDatabase>(
        sqlite::Database(dir_.filePath(QStringLiteral("wendlemark.db")).toStdString()));
    settings_ = std::make_unique<SettingsNotifier>(*database_);
    // The interface follows the platform as a test machine reports it: English.
    l10n_ = std::make_unique<L10nCell>(AppLocale::system, [] { return std::string("en-US"); });
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "captureUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "captureUrl");
}

UiFixture::~UiFixture() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void UiFixture::install(QQmlEngine& engine) {
    installKit(engine);
    L10nCell::registerQmlSingleton(l10n_.get());
    qmlRegisterSingletonInstance("Wendlemark.Harness", 1, 0, "Harness", this);
}

void UiFixture::setNow(double ms) {
    if (ms == nowMs_)
        return;
    nowMs_ = ms;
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
    auto* model = new RootModel(*settings_, version, check, this);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    newestModel_ = model;
    return model;
}

void UiFixture::completeOnboarding() {
    settings_->completeOnboarding();
}

void UiFixture::reset() {
    settings_->save(AppSettings{});
    l10n_->setLocale(AppLocale::system);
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
    settings_->save(settings_->state().copyWith({.themeMode = *parsed}));
}

void UiFixture::setLanguage(const QString& language) {
    const auto parsed = appLocaleFromName(language.toStdString());
    if (!parsed) {
        qWarning() << "Unknown language" << language;
        return;
    }
    l10n_->setLocale(*parsed);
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
