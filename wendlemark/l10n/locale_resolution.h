#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/app_locale.h"
#include "l10n/app_localizations.h"

namespace wendlemark {

// Answers the platform's preferred interface locales as BCP 47 tags
// ("fr-CA"), most preferred first.
using SystemLocaleReader = std::function<std::vector<std::string>()>;

// The user's preferred interface languages, most preferred first, as Qt
// reports them at the moment of the call.
std::vector<std::string> platformPreferredLocales();

// The catalogue of the screens for the language setting: `system` takes the
// first of the platform's preferred locales that has a catalogue, English
// when none has. Never fails.
AppLocalizations interfaceLocalizationsFor(
    AppLocale locale, const SystemLocaleReader& readSystemLocales = platformPreferredLocales);

// A new catalogue for the language setting, for code outside the window tree
// (tray, notifications, file dialogs), which calls it afresh for every text it
// prepares. `system` takes the platform's primary (first preferred) locale; a
// language without a catalogue gets English. Never fails.
AppLocalizations appLocalizationsFor(
    AppLocale locale, const SystemLocaleReader& readSystemLocales = platformPreferredLocales);

}  // namespace wendlemark
