// The texts of the errors the notifiers raise themselves; the database's own
// are in data/app_database.h.
#pragma once

#include <string_view>

namespace wendlemark::state_messages {
// The state error of an operation on an id that the current state does not
// hold (pause, resume, concurrency, an account update).
inline constexpr std::string_view kNoElement = "No element";
// An account add for an id that is already stored: refused before the
// keychain is touched, so the stored account's credentials are neither
// overwritten nor, when the insert then fails, deleted.
inline constexpr std::string_view kAccountAlreadyStored =
    "An account with this id is already stored";
}  // namespace wendlemark::state_messages
