#pragma once

#include <array>
#include <string>
#include <string_view>

#include "l10n/app_localizations.h"

namespace wendlemark {

// The supported languages, by bare code, in alphabetical order, which is also
// the order in which lookups test them.
inline constexpr std::array<std::string_view, 12> supportedLocales = {
    "de", "en", "es", "fr", "it", "ja", "ko", "nl", "pl", "pt", "ru", "zh"};

// The normalised language code of a locale given as a BCP 47 tag or a POSIX
// or ICU name ("pt-BR", "zh_Hant_TW", "de_DE.UTF-8"); deprecated codes read
// as their replacements ("iw" as "he"). "" when the locale names no language.
std::string localeLanguageCode(std::string_view locale);

// Whether a catalogue exists for the locale's language; country and script
// do not matter.
bool isSupportedLocale(std::string_view locale);

// A new catalogue for the language of `locale`: pt-BR gets the Portuguese one,
// zh-Hant-TW the Chinese one. Throws UnsupportedError for any other language,
// with a message that begins
//   AppLocalizations.delegate failed to load unsupported locale "<locale>".
// where <locale> is its language, script and country joined by underscores.
AppLocalizations lookupAppLocalizations(std::string_view locale);  // throw UnsupportedError

}  // namespace wendlemark
