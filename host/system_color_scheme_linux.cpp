#include "system_color_scheme_linux.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include "services/shell/shell_log.h"

namespace wendlemark {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
constexpr uint kPrefersDark = 1;
// Lightness (0..255) below which a window colour counts as dark.
constexpr int kDarkLightness = 128;

}  // namespace

std::optional<bool> portalColorSchemeIsDark(const QVariant& value) {
    QVariant inner = value;
    // Read answers a variant in a variant; SettingChanged one variant.
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok || inner.metaType() == QMetaType::fromType<QString>())
        return std::nullopt;
    return scheme == kPrefersDark;
}

SystemColorSchemeLinux::SystemColorSchemeLinux(QObject* parent)
    : SystemColorScheme(parent), dark_(paletteIsDark()) {
    qGuiApp->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kSettingsInterface, QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QVariant> reply = *w;
        if (reply.isError()) {
            qCDebug(lcShell) << "No desktop portal appearance:" << reply.error().message();
            return;
        }
        if (const std::optional<bool> dark = portalColorSchemeIsDark(reply.value())) {
            portal_ = true;
            set(*dark);
        }
    });
}

void SystemColorSchemeLinux::onSettingChanged(const QString& nameSpace, const QString& key,
                                              const QDBusVariant& value) {
    if (nameSpace != kAppearance || key != kColorScheme)
        return;
    if (const std::optional<bool> dark = portalColorSchemeIsDark(QVariant::fromValue(value))) {
        portal_ = true;
        set(*dark);
    }
}

bool SystemColorSchemeLinux::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange && !portal_)
        set(paletteIsDark());
    return SystemColorScheme::eventFilter(watched, event);
}

bool SystemColorSchemeLinux::paletteIsDark() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < kDarkLightness;
}

void SystemColorSchemeLinux::set(bool dark) {
    if (dark == dark_)
        return;
    dark_ = dark;
    emit darkChanged(dark);
}

}  // namespace wendlemark
