// The hand-written members of L10nCell; its header is generated with the
// catalogue (one property or method per message).
#include "state/l10n_cell.h"

#include <QPointer>
#include <QQmlEngine>
#include <utility>

#include "l10n/app_localizations_en.h"

// Generated with the module's type registration.
extern void qml_register_types_Wendlemark_L10n();

namespace wendlemark {

namespace {
QPointer<L10nCell>& registered() {
    static QPointer<L10nCell> cell;
    return cell;
}
}  // namespace

L10nCell::L10nCell(AppLocale locale, SystemLocaleReader readSystemLocale, QObject* parent)
    : QObject(parent),
      locale_(locale),
      readSystemLocale_(std::move(readSystemLocale)),
      catalogue_(interfaceLocalizationsFor(locale, readSystemLocale_)) {}

void L10nCell::setLocale(AppLocale locale) {
    locale_ = locale;
    AppLocalizations next = interfaceLocalizationsFor(locale, readSystemLocale_);
    if (next.languageCode() == catalogue_.languageCode())
        return;
    catalogue_ = next;
    ++revision_;
    emit textsChanged();
}

void L10nCell::registerQmlSingleton(L10nCell* cell) {
    // Naming the module's type registration links it in: a static library
    // drops what nothing refers to.
    volatile auto registration = &qml_register_types_Wendlemark_L10n;
    Q_UNUSED(registration);
    registered() = cell;
}

L10nCell* L10nCell::create(QQmlEngine*, QJSEngine*) {
    L10nCell* cell = registered();
    // The engine must never delete it.
    if (cell != nullptr)
        QQmlEngine::setObjectOwnership(cell, QQmlEngine::CppOwnership);
    return cell;
}

AppLocalizations l10n(const L10nCell* scope) {
    if (scope != nullptr)
        return scope->catalogue();
    return AppLocalizationsEn();
}

}  // namespace wendlemark
