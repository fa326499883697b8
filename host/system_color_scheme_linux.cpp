/*
 * Keeps two flags, dark and reduced motion, up to date from the desktop portal and, for dark
 * alone, from the application palette. The constructor starts from the palette, subscribes to
 * changes, then sends two asynchronous reads. Replies and change signals meet in take(), which
 * picks the decoder by namespace and key and hands a usable value to a setter. The setters emit
 * only on a real change. Once the portal has given a usable colour scheme, palette changes are
 * ignored for good.
 */
#include "system_color_scheme_linux.h"

#include <QDBusError>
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
const QString kInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
constexpr uint kPrefersDark = 1;
// Lightness (0..255) below which a window colour counts as dark.
constexpr int kDarkLightness = 128;

// Read answers a variant in a variant; SettingChanged one variant.
QVariant unwrapped(const QVariant& value) {
    // At most four layers come off: a 1 inside two variants takes two passes, a plain 1 none.
    QVariant inner = value;
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        inner = inner.value<QDBusVariant>().variant();
    return inner;
}

}  // namespace

std::optional<bool> portalColorSchemeIsDark(const QVariant& value) {
    const QVariant inner = unwrapped(value);
    bool ok = false;
    // toUInt() would also parse the text "1", so strings are refused by type. 1 gives true; 0 and
    // 2 give false.
    const uint scheme = inner.toUInt(&ok);
    if (!ok || inner.metaType() == QMetaType::fromType<QString>())
        return std::nullopt;
    return scheme == kPrefersDark;
}

std::optional<bool> portalReducedMotion(const QVariant& value) {
    const QVariant inner = unwrapped(value);
    // A boolean only: QVariant would also take "false" or 0 for one.
    if (inner.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    // A setting of false becomes true here: animations off is reduced motion.
    return !inner.toBool();
}

SystemColorSchemeLinux::SystemColorSchemeLinux(QObject* parent)
    : SystemColorSchemeLinux(QDBusConnection::sessionBus(), parent) {}

SystemColorSchemeLinux::SystemColorSchemeLinux(QDBusConnection bus, QObject* parent)
    : SystemColorScheme(parent), dark_(paletteIsDark()) {
    // Installed before the bus check, so that the palette is still followed when there is no bus.
    qGuiApp->installEventFilter(this);
    if (!bus.isConnected())
        return;
    // The slot is found by its signature's type names, which QtDBus looks
    // up by name: QDBusVariant must be known by then, or the connection
    // fails without a word and no change ever arrives.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the reads, so that a change made while they are under way is not missed.
    if (!bus.connect(kPortalService, kPortalPath, kSettingsInterface,
                     QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcShell) << "Cannot follow the desktop portal's settings:"
                           << bus.lastError().message();
    // The answers come in this order (tests wait for the colour scheme's).
    read(bus, kInterface, kEnableAnimations);
    read(bus, kAppearance, kColorScheme);
}

void SystemColorSchemeLinux::read(QDBusConnection& bus, const QString& nameSpace,
                                  const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kSettingsInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    // The call does not block; the watcher belongs to this object, so a reply after its
    // destruction reaches nobody.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, nameSpace, key](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QVariant> reply = *w;
                // An error leaves the flag as it is and is not retried; the palette goes on
                // deciding until a change signal brings a colour scheme.
                if (reply.isError()) {
                    qCDebug(lcShell) << "No desktop portal setting" << nameSpace << key << ":"
                                     << reply.error().message();
                    return;
                }
                take(nameSpace, key, reply.value());
            });
}

void SystemColorSchemeLinux::onSettingChanged(const QString& nameSpace, const QString& key,
                                              const QDBusVariant& value) {
    // Wrapped again so that signals and replies share take().
    take(nameSpace, key, QVariant::fromValue(value));
}

void SystemColorSchemeLinux::take(const QString& nameSpace, const QString& key,
                                  const QVariant& value) {
    if (nameSpace == kAppearance && key == kColorScheme) {
        if (const std::optional<bool> dark = portalColorSchemeIsDark(value)) {
            // Set before setDark(), so that a palette change made in reaction to darkChanged can
            // no longer override the portal.
            portal_ = true;
            setDark(*dark);
        }
    } else if (nameSpace == kInterface && key == kEnableAnimations) {
        if (const std::optional<bool> reduced = portalReducedMotion(value))
            setReducedMotion(*reduced);
    }
}

bool SystemColorSchemeLinux::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange && !portal_)
        setDark(paletteIsDark());
    return SystemColorScheme::eventFilter(watched, event);
}

bool SystemColorSchemeLinux::paletteIsDark() {
    // A window colour of #2b2b2b has lightness 43 and counts as dark; #808080 has 128 and does
    // not.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < kDarkLightness;
}

void SystemColorSchemeLinux::setDark(bool dark) {
    if (dark == dark_)
        return;
    // Stored before the signal, so that a slot asking isDark() gets the new value.
    dark_ = dark;
    emit darkChanged(dark);
}

void SystemColorSchemeLinux::setReducedMotion(bool reduced) {
    if (reduced == reducedMotion_)
        return;
    // As in setDark(), stored before the signal.
    reducedMotion_ = reduced;
    emit reducedMotionChanged(reduced);
}

}  // namespace wendlemark
