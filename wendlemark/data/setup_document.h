// The portable form of a whole setup: accounts without credentials, pairings,
// each pairing's filter rules and two settings. Written to setup files and
// carried by setup codes; read back strictly, validated before it replaces
// anything.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/account.h"
#include "data/app_settings.h"
#include "data/filter_rule_record.h"
#include "data/pairing.h"
#include "data/pairing_validation.h"

namespace wendlemark {

using SetupTime = std::chrono::sys_time<std::chrono::microseconds>;

namespace setup_document_messages {
inline constexpr std::string_view kFormatTag = "wendlemark-setup";
inline constexpr std::int64_t kMaxTextBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxAccounts = 100;
inline constexpr std::size_t kMaxPairings = 500;
inline constexpr std::size_t kMaxRulesPerPairing = 200;

// Reading (format errors).
inline constexpr std::string_view kTooLarge = "Setup document exceeds 2 MiB";
inline constexpr std::string_view kUnsupportedFormat = "Unsupported setup format";
inline constexpr std::string_view kUnsupportedVersion = "Unsupported setup version";
inline constexpr std::string_view kInvalidDate = "Invalid date format";
// Prefixed to the text form of an argument error met while reading.
inline constexpr std::string_view kInvalidDocumentPrefix = "Invalid setup document: ";

// Validation (argument errors carrying only the message).
inline constexpr std::string_view kItemLimits = "Setup document exceeds item limits";
inline constexpr std::string_view kAccountIds = "Account IDs must be unique and non-empty";
inline constexpr std::string_view kPairingIds = "Pairing IDs must be unique and non-empty";
inline constexpr std::string_view kMissingAccount = "Pairing references a missing account";
inline constexpr std::string_view kPairingValues = "Pairing values are invalid";
inline constexpr std::string_view kPairingRules = "Pairing rules are invalid";
inline constexpr std::string_view kRuleIds = "Filter rule IDs and pairing references must be valid";
inline constexpr std::string_view kRulePositions = "Filter rule positions must be contiguous";
inline constexpr std::string_view kMissingPairing = "Filters reference a missing pairing";
// Argument errors naming the field: a document must not point a pairing
// outside its account's root or at a relative local folder.
inline constexpr std::string_view kRemotePrefixSegments = pairing_messages::kRemotePrefixSegments;
inline constexpr std::string_view kLocalPathNotAbsolute = pairing_messages::kLocalPathNotAbsolute;
}  // namespace setup_document_messages

struct SetupDocument {
    SetupTime exportedAt;
    // Only notificationsEnabled and themeMode travel; a document's settings
    // have the defaults in every other field.
    std::optional<AppSettings> settings;
    std::vector<Account> accounts;
    std::vector<Pairing> pairings;
    // Pairing id -> that pairing's rules in list order.
    std::map<std::string, std::vector<FilterRuleRecord>> filtersByPairing;

    // Validates, then the compact JSON text of the version-2 form. Throws the
    // validation's ArgumentError unchanged.
    std::string encode() const;
    // The same content laid out for a setup file: two spaces per level, one
    // member or element per line, no line feed after the last brace.
    std::string encodeIndented() const;

    // Reads a version 1 or 2 document and validates it. Every problem is a
    // FormatError (argument errors come wrapped in "Invalid setup document: ").
    static SetupDocument parse(std::string_view text);

    // Throws ArgumentError at the first violation.
    void validate() const;
};

// The ISO 8601 form written for exportedAt: UTC, milliseconds always,
// microseconds only when not zero ("2024-05-01T09:30:00.250Z").
std::string formatSetupTime(SetupTime time);
// Date alone or date and time ("T" or a blank between), optional fraction and
// optional "Z" or numeric offset; without either, local time. FormatError
// "Invalid date format" otherwise.
SetupTime parseSetupTime(std::string_view text);

}  // namespace wendlemark
