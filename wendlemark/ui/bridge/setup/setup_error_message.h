// The one mapping from a failed setup import, export or code to the message
// a screen shows for it (onboarding, the settings screen, the setup code
// page).
//
// Format and argument errors carry a fixed English detail, which reaches the
// user only in the English interface; every other language shows a generic
// sentence instead.
#pragma once

#include <QString>
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "l10n/app_localizations.h"
#include "util/enum_names.h"

namespace wendlemark {

// What a setup failure is, as far as its message is concerned.
enum class SetupFailureKind {
    format,        // unreadable or invalid input (FormatError)
    argument,      // an invalid value (ArgumentError, RangeError)
    accessDenied,  // a FileSystemError with EACCES or EPERM
    other,         // anything else
};

inline constexpr std::array<std::string_view, 4> kSetupFailureKindNames = {"format", "argument",
                                                                           "accessDenied", "other"};

constexpr std::string_view toName(SetupFailureKind v) {
    return enumName(kSetupFailureKindNames, v);
}
std::optional<SetupFailureKind> setupFailureKindFromName(std::string_view name);

// A caught failure, classified: its kind and its message without the type's
// prefix ("Setup file exceeds 2 MiB"; the whole text for errors that are not
// the system's own).
struct SetupFailure {
    SetupFailureKind kind = SetupFailureKind::other;
    std::string message;
};

SetupFailure setupFailureOf(const std::exception_ptr& error);

// The localized message, in the catalogue of the screen that shows it.
QString setupErrorMessage(const SetupFailure& failure, const AppLocalizations& catalogue);
QString setupErrorMessage(const std::exception_ptr& error, const AppLocalizations& catalogue);

}  // namespace wendlemark
