#pragma once

#include <functional>
#include <string>

#include "data/app_locale.h"
#include "l10n/app_localizations.h"

namespace wendlemark {

// Answers the platform's current primary locale as a BCP 47 tag ("fr-CA").
using SystemLocaleReader = std::function<std::string()>;

// The first of the user's preferred interface languages, as Qt reports it.
std::string platformPrimaryLocale();

// A new catalogue for the language setting, for code outside the window tree
// (tray, notifications, file dialogs), which calls it afresh for every text it
// prepares. `system` takes the platform's primary locale; a language without
// a catalogue gets English. Never fails.
AppLocalizations appLocalizationsFor(
    AppLocale locale, const SystemLocaleReader& readSystemLocale = platformPrimaryLocale);

}  // namespace wendlemark
