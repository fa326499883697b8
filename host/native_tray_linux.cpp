#include "native_tray_linux.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <exception>

#include "services/shell/shell_log.h"
#include "util/errors.h"

namespace wendlemark {

NativeTrayLinux::NativeTrayLinux()
    : menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
    // Given to the icon as well, so that a tray host which shows menus itself
    // (a StatusNotifierItem host, or Qt's XEmbed icon on a right click) has it.
    icon_->setContextMenu(menu_.get());
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             report(TrayButton::primary);
                         else if (reason == QSystemTrayIcon::Context)
                             report(TrayButton::secondary);
                     });
    QObject::connect(menu_.get(), &QMenu::triggered, menu_.get(), [this](QAction* action) {
        if (action == nullptr || action->isSeparator() || !action->isEnabled())
            return;
        const QString key = action->data().toString();
        // Reported from the event loop: a reaction may rebuild this menu,
        // which must not happen while the menu is still delivering the click.
        QMetaObject::invokeMethod(
            menu_.get(),
            [this, key] {
                if (listener_ != nullptr)
                    logFailures(lcShell, "A tray menu item",
                                [&] { listener_->onTrayMenuItemClicked(key); });
            },
            Qt::QueuedConnection);
    });
}

NativeTrayLinux::~NativeTrayLinux() {
    icon_->hide();
}

void NativeTrayLinux::setListener(NativeTrayListener* listener) {
    listener_ = listener;
}

bool NativeTrayLinux::isAvailable() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    if (shownWithoutTray_) {
        icon_->hide();
        icon_->show();
        shownWithoutTray_ = false;
    }
    return true;
}

void NativeTrayLinux::setIcon(const QString& assetPath, bool /*isTemplate*/) {
    const QString resource = QStringLiteral(":/") + assetPath;
    if (!QFile::exists(resource))
        throw StateError("No tray icon asset " + assetPath.toStdString());
    // Read in the format its name gives, as a pixmap. A QIcon made from the
    // file name would first ask every icon-engine and image plugin whether it
    // reads the file, loading each with the libraries behind them, before the
    // application's window has drawn its content.
    QImageReader reader(resource, QFileInfo(assetPath).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        throw StateError("The tray icon asset " + assetPath.toStdString() +
                         " cannot be read: " + reader.errorString().toStdString());
    }
    icon_->setIcon(QIcon(QPixmap::fromImage(image)));
    shownWithoutTray_ = !QSystemTrayIcon::isSystemTrayAvailable();
    icon_->show();
}

void NativeTrayLinux::setToolTip(const QString& text) {
    icon_->setToolTip(text);
}

void NativeTrayLinux::setContextMenu(const QList<TrayMenuItem>& items) {
    menu_->clear();
    for (const TrayMenuItem& item : items) {
        if (item.isSeparator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(item.label);
        action->setData(item.key);
        action->setEnabled(item.enabled);
    }
}

void NativeTrayLinux::popUpContextMenu() {
    // Qt's XEmbed icon has already opened the menu itself on a right click.
    if (!menu_->isVisible())
        menu_->popup(QCursor::pos());
}

void NativeTrayLinux::report(TrayButton button) {
    if (listener_ != nullptr)
        logFailures(lcShell, "Pressing the tray icon",
                    [&] { listener_->onTrayIconPressed(button); });
}

}  // namespace wendlemark
