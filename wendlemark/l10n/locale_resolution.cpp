#include "l10n/locale_resolution.h"

#include <QLocale>
#include <QStringList>

#include "l10n/app_localizations_lookup.h"

namespace wendlemark {

std::string platformPrimaryLocale() {
    const QLocale system = QLocale::system();
    const QStringList preferred = system.uiLanguages();
    return (preferred.isEmpty() ? system.bcp47Name() : preferred.first()).toStdString();
}

AppLocalizations appLocalizationsFor(AppLocale locale, const SystemLocaleReader& readSystemLocale) {
    std::string tag;
    if (locale != AppLocale::system) {
        tag = languageCode(locale);
    } else if (readSystemLocale) {
        try {
            tag = readSystemLocale();
        } catch (...) {
            // An unknown platform language reads as English.
        }
    }
    const std::string code = localeLanguageCode(tag);
    return lookupAppLocalizations(isSupportedLocale(code) ? code : std::string("en"));
}

}  // namespace wendlemark
