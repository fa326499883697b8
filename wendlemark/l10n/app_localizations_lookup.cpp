/*
 * Maps a locale name to one of the compiled catalogues by its language alone. ICU first brings the
 * name into canonical form, so that different spellings end as one bare code; that code is
 * compared with supportedLocales, and catalogueOf then picks the class. A language outside the
 * list makes lookupAppLocalizations throw, while isSupportedLocale answers the same question with
 * a bool.
 */
#include "l10n/app_localizations_lookup.h"

#include <unicode/locid.h>

#include <algorithm>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_es.h"
#include "l10n/app_localizations_fr.h"
#include "l10n/app_localizations_it.h"
#include "l10n/app_localizations_ja.h"
#include "l10n/app_localizations_ko.h"
#include "l10n/app_localizations_nl.h"
#include "l10n/app_localizations_pl.h"
#include "l10n/app_localizations_pt.h"
#include "l10n/app_localizations_ru.h"
#include "l10n/app_localizations_zh.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

icu::Locale canonicalLocale(std::string_view locale) {
    // createCanonical reads up to a terminating null, which a string_view does not promise.
    const std::string name(locale);
    return icu::Locale::createCanonical(name.c_str());
}

// Language, script and country joined by underscores ("zh_Hant_TW").
std::string textForm(const icu::Locale& locale) {
    std::string text = locale.getLanguage();
    // ICU gives an empty string for a missing part, so pt-BR becomes "pt_BR" without a doubled
    // underscore.
    for (const char* part : {locale.getScript(), locale.getCountry()}) {
        if (*part != '\0') {
            text += '_';
            text += part;
        }
    }
    return text;
}

// Expects a code from supportedLocales. The last return takes whatever the tests above did not
// match, so a language added to that list also needs its branch here, or it would get the Chinese
// catalogue.
AppLocalizations catalogueOf(std::string_view code) {
    if (code == "de")
        return AppLocalizationsDe();
    if (code == "en")
        return AppLocalizationsEn();
    if (code == "es")
        return AppLocalizationsEs();
    if (code == "fr")
        return AppLocalizationsFr();
    if (code == "it")
        return AppLocalizationsIt();
    if (code == "ja")
        return AppLocalizationsJa();
    if (code == "ko")
        return AppLocalizationsKo();
    if (code == "nl")
        return AppLocalizationsNl();
    if (code == "pl")
        return AppLocalizationsPl();
    if (code == "pt")
        return AppLocalizationsPt();
    if (code == "ru")
        return AppLocalizationsRu();
    return AppLocalizationsZh();
}

bool isSupportedCode(std::string_view code) {
    return std::find(supportedLocales.begin(), supportedLocales.end(), code) !=
           supportedLocales.end();
}

}  // namespace

std::string localeLanguageCode(std::string_view locale) {
    return canonicalLocale(locale).getLanguage();
}

bool isSupportedLocale(std::string_view locale) {
    return isSupportedCode(localeLanguageCode(locale));
}

AppLocalizations lookupAppLocalizations(std::string_view locale) {
    const icu::Locale canonical = canonicalLocale(locale);
    // The view points into `canonical`, which has to stay alive as long as `code` is used.
    const std::string_view code = canonical.getLanguage();
    for (const std::string_view supported : supportedLocales) {
        if (supported == code)
            return catalogueOf(supported);
    }
    std::string message = "AppLocalizations.delegate failed to load unsupported locale \"" +
                          textForm(canonical) + "\". The catalogue has the languages";
    for (const std::string_view supported : supportedLocales) {
        message += ' ';
        message += supported;
    }
    message += '.';
    throw UnsupportedError(message);
}

}  // namespace wendlemark
