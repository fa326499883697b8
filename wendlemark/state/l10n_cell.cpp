// The hand-written members of L10nCell; its header is generated with the
// catalogue (one property or method per message).
#include "state/l10n_cell.h"

#include <QtQml/qqml.h>

#include <QQmlEngine>
#include <utility>

#include "l10n/app_localizations_en.h"

namespace wendlemark {

L10nCell::L10nCell(AppLocale locale, SystemLocaleReader readSystemLocale, QObject* parent)
    : QObject(parent),
      locale_(locale),
      readSystemLocale_(std::move(readSystemLocale)),
      catalogue_(appLocalizationsFor(locale, readSystemLocale_)) {}

void L10nCell::setLocale(AppLocale locale) {
    locale_ = locale;
    AppLocalizations next = appLocalizationsFor(locale, readSystemLocale_);
    if (next.languageCode() == catalogue_.languageCode())
        return;
    catalogue_ = next;
    ++revision_;
    emit textsChanged();
}

void L10nCell::registerQmlSingleton(L10nCell* cell) {
    qmlRegisterSingletonType<L10nCell>(
        "Wendlemark.L10n", 1, 0, "L10n", [cell](QQmlEngine*, QJSEngine*) -> QObject* {
            // The engine must never delete it.
            QQmlEngine::setObjectOwnership(cell, QQmlEngine::CppOwnership);
            return cell;
        });
}

AppLocalizations l10n(const L10nCell* scope) {
    if (scope != nullptr)
        return scope->catalogue();
    return AppLocalizationsEn();
}

}  // namespace wendlemark
