/*
 * Turns the language setting into a catalogue and asks the platform only when the setting is
 * `system`. The two resolvers differ in how far they look: the one for the screens walks the whole
 * preferred list, the other considers its first entry alone. Both call lookupAppLocalizations with
 * a code already checked or with "en", so its UnsupportedError does not arise here.
 */
#include "l10n/locale_resolution.h"

#include <QLocale>
#include <QStringList>

#include "l10n/app_localizations_lookup.h"

namespace wendlemark {

namespace {

// The platform's preferred locales; none when it cannot tell.
std::vector<std::string> readOrNone(const SystemLocaleReader& readSystemLocales) {
    if (!readSystemLocales)
        return {};
    try {
        return readSystemLocales();
    } catch (...) {
        // An unknown platform language reads as English.
        return {};
    }
}

// The language code of `tag` when it has a catalogue, else "".
std::string supportedCode(const std::string& tag) {
    const std::string code = localeLanguageCode(tag);
    return isSupportedLocale(code) ? code : std::string();
}

}  // namespace

std::vector<std::string> platformPreferredLocales() {
    const QLocale system = QLocale::system();
    QStringList preferred = system.uiLanguages();
    // The system locale's own tag stands in for an empty list, so callers get at least one entry.
    if (preferred.isEmpty())
        preferred << system.bcp47Name();
    std::vector<std::string> tags;
    tags.reserve(static_cast<std::size_t>(preferred.size()));
    for (const QString& tag : preferred)
        tags.push_back(tag.toStdString());
    return tags;
}

AppLocalizations interfaceLocalizationsFor(AppLocale locale,
                                           const SystemLocaleReader& readSystemLocales) {
    if (locale != AppLocale::system)
        return appLocalizationsFor(locale, readSystemLocales);
    // With the preferences "sv-SE", "fr-CA" this skips Swedish and gives French, where
    // appLocalizationsFor would stop at Swedish and give English.
    for (const std::string& tag : readOrNone(readSystemLocales)) {
        if (const std::string code = supportedCode(tag); !code.empty())
            return lookupAppLocalizations(code);
    }
    return lookupAppLocalizations("en");
}

AppLocalizations appLocalizationsFor(AppLocale locale,
                                     const SystemLocaleReader& readSystemLocales) {
    std::string code;
    if (locale != AppLocale::system) {
        code = supportedCode(std::string(languageCode(locale)));
    } else if (const std::vector<std::string> tags = readOrNone(readSystemLocales); !tags.empty()) {
        code = supportedCode(tags.front());
    }
    return lookupAppLocalizations(code.empty() ? std::string("en") : code);
}

}  // namespace wendlemark
