/*
 * Ties each interface language to the short name it is stored under and to its name in its own
 * language. The enumerators and the name array run in parallel, and conversion both ways goes
 * through that array.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "util/enum_names.h"

namespace wendlemark {

// The interface language setting: the system's language, or one of twelve.
enum class AppLocale { system, en, de, es, fr, pt, ja, zh, ko, it, ru, nl, pl };

// Must keep the enumerators' order: a language added to one list belongs at the same place in the
// other, and the array size grows with it.
inline constexpr std::array<std::string_view, 13> kAppLocaleNames = {
    "system", "en", "de", "es", "fr", "pt", "ja", "zh", "ko", "it", "ru", "nl", "pl"};

constexpr std::string_view toName(AppLocale v) {
    return enumName(kAppLocaleNames, v);
}
inline std::optional<AppLocale> appLocaleFromName(std::string_view name) {
    return enumFromName<AppLocale>(kAppLocaleNames, name);
}

// The language code ("" for system, which readers test for first).
constexpr std::string_view languageCode(AppLocale v) {
    return v == AppLocale::system ? std::string_view() : enumName(kAppLocaleNames, v);
}

// The language's own name; none for system.
constexpr std::optional<std::string_view> nativeName(AppLocale v) {
    switch (v) {
        case AppLocale::system:
            return std::nullopt;
        case AppLocale::en:
            return "English";
        case AppLocale::de:
            return "Deutsch";
        case AppLocale::es:
            return "Espa\xC3\xB1ol";
        case AppLocale::fr:
            // Split in two because a hex escape takes in every hex digit that follows: unsplit,
            // the "a" of "ais" would join \xA7.
            return "Fran\xC3\xA7"
                   "ais";
        case AppLocale::pt:
            return "Portugu\xC3\xAAs";
        case AppLocale::ja:
            return "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
        case AppLocale::zh:
            return "\xE4\xB8\xAD\xE6\x96\x87";
        case AppLocale::ko:
            return "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";
        case AppLocale::it:
            return "Italiano";
        case AppLocale::ru:
            return "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9";
        case AppLocale::nl:
            return "Nederlands";
        case AppLocale::pl:
            return "Polski";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return std::nullopt;
}

}  // namespace wendlemark
