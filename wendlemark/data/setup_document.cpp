/*
 * Turns a setup document into JSON text and back, applying the same validation in both directions.
 * Writing validates first, then builds a JSON tree whose members keep their insertion order, and
 * dumps it compact or indented. Reading parses the text into a tree, checks the format tag and
 * version, copies the fields into a fresh document and validates the whole at the end. Both
 * directions rely on a pairing having an entry in filtersByPairing even when it has no rules.
 * Argument errors raised while reading are turned into format errors at the outermost level.
 */
#include "data/setup_document.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "util/errors.h"
#include "util/iso8601.h"

namespace wendlemark {

using Json = nlohmann::ordered_json;
namespace document_msg = setup_document_messages;

// ---- times --------------------------------------------------------------------

namespace {

// The instants a date can name: 100,000,000 days either side of the epoch.
constexpr std::int64_t kMaxMicros = 8'640'000'000'000'000'000;

// Being noreturn lets parseSetupTime dereference its optionals right after the checks that call
// this.
[[noreturn]] void invalidDate() {
    throw FormatError(std::string(document_msg::kInvalidDate));
}

}  // namespace

std::string formatSetupTime(SetupTime time) {
    using namespace std::chrono;
    // Rounding down rather than toward zero keeps the time of day non-negative before 1970: one
    // microsecond before the epoch becomes 1969-12-31 and 23:59:59.999999, not 1970-01-01 with a
    // negative clock.
    const sys_days date = floor<days>(time);
    const year_month_day ymd{date};
    const hh_mm_ss<microseconds> clock{time - date};
    // The fraction is split into two groups of three digits: 250007 microseconds give ms 250 and
    // us 7, written as ".250" followed by "007".
    const std::int64_t us = clock.subseconds().count() % 1000;
    const std::int64_t ms = clock.subseconds().count() / 1000;
    const auto year = static_cast<long long>(static_cast<int>(ymd.year()));

    char buffer[64];
    int n = 0;
    // Four digits cover years 0 to 9999. Others take a sign and at least six digits, so 12345
    // becomes "+012345" and -5 becomes "-000005"; the sign is written separately, hence the
    // negated year.
    if (year >= 0 && year <= 9999) {
        n = std::snprintf(buffer, sizeof buffer, "%04lld", year);
    } else {
        n = std::snprintf(buffer, sizeof buffer, "%c%06lld", year < 0 ? '-' : '+',
                          year < 0 ? -year : year);
    }
    std::string text(buffer, static_cast<std::size_t>(n));
    n = std::snprintf(buffer, sizeof buffer, "-%02u-%02uT%02lld:%02lld:%02lld.%03lld",
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                      static_cast<long long>(clock.hours().count()),
                      static_cast<long long>(clock.minutes().count()),
                      static_cast<long long>(clock.seconds().count()), static_cast<long long>(ms));
    text.append(buffer, static_cast<std::size_t>(n));
    // The extra digits directly continue the milliseconds, so they must be padded to three: 7
    // without padding would read as 700 microseconds.
    if (us != 0) {
        n = std::snprintf(buffer, sizeof buffer, "%03lld", static_cast<long long>(us));
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text + "Z";
}

SetupTime parseSetupTime(std::string_view text) {
    // Text that cannot be read and fields that cannot be converted to an instant end in the same
    // error, so a caller cannot tell the two apart.
    const std::optional<Iso8601DateTime> fields = readIso8601(text);
    if (!fields)
        invalidDate();
    // Out-of-range fields carry over (month 13 is January of the next year),
    // as the calendar arithmetic of the document's writers does.
    const std::optional<EpochMicros> time = toSysTime(*fields, UnzonedTime::local);
    if (!time)
        invalidDate();
    const std::int64_t micros = time->time_since_epoch().count();
    // Both limits are themselves accepted; the first microsecond beyond either one is refused.
    if (micros > kMaxMicros || micros < -kMaxMicros)
        invalidDate();
    return *time;
}

// ---- validation ---------------------------------------------------------------

namespace {

[[noreturn]] void invalid(std::string_view message) {
    throw ArgumentError(std::string(message));
}

}  // namespace

// Checks run from the outside in and stop at the first failure, so the order decides which message
// a document with several problems gets. The accounts must come before the pairings, because the
// pairing loop looks up the account IDs collected here.
void SetupDocument::validate() const {
    // The limits are inclusive: 100 accounts pass and 101 fail. Testing the counts first bounds
    // the work of the loops below.
    if (accounts.size() > document_msg::kMaxAccounts ||
        pairings.size() > document_msg::kMaxPairings) {
        invalid(document_msg::kItemLimits);
    }
    std::set<std::string> accountIds;
    for (const Account& account : accounts) {
        // insert reports false in its second member when the ID is already in the set, so one
        // expression both records the ID and detects a duplicate.
        if (account.id.empty() || !accountIds.insert(account.id).second)
            invalid(document_msg::kAccountIds);
    }
    std::set<std::string> pairingIds;
    // Declared outside the pairing loop, so a rule ID must be unique across the whole document and
    // not just within its pairing.
    std::set<std::string> ruleIds;
    for (const Pairing& pairing : pairings) {
        if (pairing.id.empty() || !pairingIds.insert(pairing.id).second)
            invalid(document_msg::kPairingIds);
        if (accountIds.count(pairing.accountId) == 0)
            invalid(document_msg::kMissingAccount);
        if (!isKnownDirection(pairing.direction) || !isAllowedConcurrency(pairing.concurrency) ||
            !intervalFitsSchedule(pairing)) {
            invalid(document_msg::kPairingValues);
        }
        validateRemotePrefix(pairing.remotePrefix);  // throw ArgumentError
        validateLocalPath(pairing.localPath);        // throw ArgumentError
        // A missing entry is an error, unlike an empty list. documentJson depends on this when it
        // looks the rules up by pairing ID.
        const auto rules = filtersByPairing.find(pairing.id);
        if (rules == filtersByPairing.end() ||
            rules->second.size() > document_msg::kMaxRulesPerPairing) {
            invalid(document_msg::kPairingRules);
        }
        for (std::size_t i = 0; i < rules->second.size(); ++i) {
            const FilterRuleRecord& record = rules->second[i];
            // The record names its pairing as well as being filed under it in the map; the two
            // must agree.
            if (record.id.empty() || !ruleIds.insert(record.id).second ||
                record.pairingId != pairing.id) {
                invalid(document_msg::kRuleIds);
            }
            // Positions must equal the list index, starting at 0. Positions 0, 1, 2 pass; 0, 2
            // fail at index 1, and so do 1, 0, since nothing is sorted here.
            if (record.position != static_cast<std::int64_t>(i))
                invalid(document_msg::kRulePositions);
        }
    }
    // The loop above proved that pairings have entries; this one proves the reverse, that no entry
    // belongs to an unknown pairing. Such a leftover would otherwise be dropped silently by
    // documentJson, which visits rules through the pairings.
    for (const auto& [pairingId, rules] : filtersByPairing) {
        if (pairingIds.count(pairingId) == 0)
            invalid(document_msg::kMissingPairing);
    }
}

// ---- writing ------------------------------------------------------------------

namespace {

// An absent value is written as an explicit null, so the key stays in the output;
// readOptionalInteger turns that null back into none.
Json optionalNumber(const std::optional<std::int64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Expects a document that has passed validate. Member order in the output is the order of the
// assignments here, so moving them changes the text.
Json documentJson(const SetupDocument& doc) {
    Json json = Json::object();
    json["format"] = document_msg::kFormatTag;
    // A document read from a version 1 text is also written as version 2, because readAccount has
    // already converted its accounts.
    json["version"] = 2;
    json["exportedAt"] = formatSetupTime(doc.exportedAt);
    Json settings = Json::object();
    // Without settings an empty object is written rather than null, since readDocument requires an
    // object and takes an empty one to mean none.
    if (doc.settings) {
        settings["notificationsEnabled"] = doc.settings->notificationsEnabled;
        settings["themeMode"] = toName(doc.settings->themeMode);
    }
    json["settings"] = std::move(settings);

    Json accounts = Json::array();
    for (const Account& account : doc.accounts) {
        Json a = Json::object();
        a["id"] = account.id;
        a["label"] = account.label;
        a["kind"] = toName(account.kind);
        Json values = Json::object();
        for (const auto& [key, value] : account.settings)
            values[key] = value;
        a["settings"] = std::move(values);
        accounts.push_back(std::move(a));
    }
    json["accounts"] = std::move(accounts);

    Json pairings = Json::array();
    for (const Pairing& pairing : doc.pairings) {
        Json p = Json::object();
        p["id"] = pairing.id;
        p["name"] = pairing.name;
        p["localPath"] = pairing.localPath;
        p["accountId"] = pairing.accountId;
        p["remotePrefix"] = pairing.remotePrefix;
        p["direction"] = pairing.direction;
        p["scheduleKind"] = toName(pairing.scheduleKind);
        p["intervalMinutes"] = optionalNumber(pairing.intervalMinutes);
        p["paused"] = pairing.paused;
        p["concurrency"] = pairing.concurrency;
        Json filters = Json::array();
        // at throws std::out_of_range for a missing key; validate has ruled that out, provided it
        // ran first.
        for (const FilterRuleRecord& record : doc.filtersByPairing.at(pairing.id)) {
            const FilterRule& rule = record.rule;
            Json r = Json::object();
            r["id"] = record.id;
            // The record's pairingId is not written, because the nesting already expresses it;
            // readRule restores it from the enclosing pairing.
            r["position"] = record.position;
            r["action"] = toName(rule.action());
            r["target"] = toName(rule.target());
            r["pattern"] = rule.pattern();
            r["enabled"] = rule.enabled();
            r["minSizeBytes"] = optionalNumber(rule.minSizeBytes());
            r["maxSizeBytes"] = optionalNumber(rule.maxSizeBytes());
            r["modifiedAfterMs"] = optionalNumber(rule.modifiedAfterMs());
            r["modifiedBeforeMs"] = optionalNumber(rule.modifiedBeforeMs());
            filters.push_back(std::move(r));
        }
        p["filters"] = std::move(filters);
        pairings.push_back(std::move(p));
    }
    json["pairings"] = std::move(pairings);
    return json;
}

std::string dumpStrict(const Json& json, int indent) {
    try {
        // A negative indent gives one line without added blanks, while 0 or more breaks lines.
        // With its default error handling, dump throws on invalid UTF-8 instead of substituting
        // characters.
        return json.dump(indent);
    } catch (const nlohmann::json::type_error& e) {
        // Text that is not UTF-8 (a folder name from an odd file system) is
        // refused rather than exported altered.
        throw FormatError(std::string("Setup document holds text that is not valid UTF-8: ") +
                          e.what());
    }
}

}  // namespace

// Besides the ArgumentError from validate, a document with text that is not UTF-8 ends in the
// FormatError from dumpStrict.
std::string SetupDocument::encode() const {
    validate();
    return dumpStrict(documentJson(*this), -1);
}

std::string SetupDocument::encodeIndented() const {
    validate();
    return dumpStrict(documentJson(*this), 2);
}

// ---- reading ------------------------------------------------------------------

namespace {

// The path comes first in the message, as in "account.id must be a string". Being noreturn, it
// lets the readers below use a value straight after their check.
[[noreturn]] void wrong(const std::string& path, std::string_view what) {
    throw FormatError(path + " " + std::string(what));
}

// The pointer refers into the parsed tree and holds only while that tree lives unchanged. Null
// means the key is absent, which differs from a member whose value is JSON null.
const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Accepts the null that member returns for an absent key, so a missing member and one of the wrong
// type get the same message.
const Json& requireObject(const Json* value, const std::string& path) {
    if (value == nullptr || !value->is_object())
        wrong(path, "must be an object");
    return *value;
}

const Json& requireArray(const Json* value, const std::string& path) {
    if (value == nullptr || !value->is_array())
        wrong(path, "must be an array");
    return *value;
}

std::string readString(const Json& object, const char* key, const std::string& path) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string())
        wrong(path, "must be a string");
    return value->get<std::string>();
}

std::int64_t asInteger(const Json* value, const std::string& path) {
    // 2.0 and 1e2 are floats to the parser, 2^63 and above unsigned.
    if (value != nullptr) {
        // The parser stores non-negative integers as unsigned and negative ones as signed, and
        // is_number_integer is true for both. Thus -5 is taken here, while 5 goes to the next
        // branch, where the range check precedes the cast.
        if (value->is_number_integer() && !value->is_number_unsigned()) {
            return value->get<std::int64_t>();
        }
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() <=
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(value->get<std::uint64_t>());
        }
    }
    // Reached for an absent member, a value that is not an integer, and an integer too large for
    // 64 signed bits, such as 9223372036854775808.
    wrong(path, "must be an integer");
}

std::int64_t readInteger(const Json& object, const char* key, const std::string& path) {
    return asInteger(member(object, key), path);
}

// An absent key and an explicit null both mean none; a value of another type is still an error
// rather than being treated as missing.
std::optional<std::int64_t> readOptionalInteger(const Json& object, const char* key,
                                                const std::string& path) {
    const Json* value = member(object, key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    return asInteger(value, path);
}

bool readBool(const Json& object, const char* key, const std::string& path) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_boolean())
        wrong(path, "must be a boolean");
    return value->get<bool>();
}

// A value that is not a string fails in readString with "must be a string"; a string that fromName
// does not know fails here with "is invalid".
template <typename E>
E readEnum(const Json& object, const char* key, const std::string& path,
           std::optional<E> (*fromName)(std::string_view)) {
    const std::optional<E> value = fromName(readString(object, key, path));
    if (!value)
        wrong(path, "is invalid");
    return *value;
}

Account readAccount(const Json& element, std::int64_t version) {
    const Json& object = requireObject(&element, "account");
    Account account{
        .id = readString(object, "id", "account.id"),
        .label = readString(object, "label", "account.label"),
        .kind = ProviderKind::s3,
        .settings = {},
    };
    // This form has no "kind" member, so the branch returns before the kind is read and keeps the
    // s3 set above.
    if (version == 1) {
        // The flat S3 account of the first format; its fields become the S3
        // kind's settings.
        account.settings["endpoint"] = readString(object, "endpoint", "account.endpoint");
        // Settings hold strings, so port 9000 becomes "9000" and the flag below becomes "true" or
        // "false". An absent port leaves no entry at all, not an empty one.
        if (const auto port = readOptionalInteger(object, "port", "account.port")) {
            account.settings["port"] = std::to_string(*port);
        }
        account.settings["useSsl"] =
            readBool(object, "useSsl", "account.useSsl") ? "true" : "false";
        account.settings["region"] = readString(object, "region", "account.region");
        account.settings["bucket"] = readString(object, "bucket", "account.bucket");
        return account;
    }
    account.kind = readEnum<ProviderKind>(object, "kind", "account.kind", &providerKindFromName);
    const Json& settings = requireObject(member(object, "settings"), "account.settings");
    // Keys are not checked against the account's kind here: an unfamiliar key is kept as it
    // stands, and just the type of its value is enforced.
    for (const auto& [key, value] : settings.items()) {
        if (!value.is_string())
            wrong("account.settings." + key, "must be a string");
        account.settings[key] = value.get<std::string>();
    }
    return account;
}

FilterRuleRecord readRule(const Json& element, const std::string& pairingId) {
    const Json& object = requireObject(&element, "filter");
    const std::string id = readString(object, "id", "filter.id");
    // The position is taken from the text, not from the place in the array; validate later
    // compares the two, so rules listed out of order are refused rather than sorted.
    const std::int64_t position = readInteger(object, "position", "filter.position");
    const FilterAction action =
        readEnum<FilterAction>(object, "action", "filter.action", &filterActionFromName);
    const FilterTarget target =
        readEnum<FilterTarget>(object, "target", "filter.target", &filterTargetFromName);
    std::string pattern = readString(object, "pattern", "filter.pattern");
    FilterRuleOptions options;
    options.enabled = readBool(object, "enabled", "filter.enabled");
    options.minSizeBytes = readOptionalInteger(object, "minSizeBytes", "filter.minSizeBytes");
    options.maxSizeBytes = readOptionalInteger(object, "maxSizeBytes", "filter.maxSizeBytes");
    options.modifiedAfterMs =
        readOptionalInteger(object, "modifiedAfterMs", "filter.modifiedAfterMs");
    options.modifiedBeforeMs =
        readOptionalInteger(object, "modifiedBeforeMs", "filter.modifiedBeforeMs");
    return FilterRuleRecord{.id = id,
                            .pairingId = pairingId,
                            .position = position,
                            .rule = FilterRule(action, std::move(pattern), target, options)};
}

// Returns the pairing but files its rules in doc as a side effect, so the caller must pass the
// same document it adds the pairing to.
Pairing readPairing(const Json& element, SetupDocument& doc) {
    const Json& object = requireObject(&element, "pairing");
    Pairing pairing{
        .id = readString(object, "id", "pairing.id"),
        .name = readString(object, "name", "pairing.name"),
        .localPath = readString(object, "localPath", "pairing.localPath"),
        .accountId = readString(object, "accountId", "pairing.accountId"),
        .remotePrefix = readString(object, "remotePrefix", "pairing.remotePrefix"),
        .direction = readString(object, "direction", "pairing.direction"),
        .scheduleKind = readEnum<ScheduleKind>(object, "scheduleKind", "pairing.scheduleKind",
                                               &scheduleKindFromName),
        .intervalMinutes =
            readOptionalInteger(object, "intervalMinutes", "pairing.intervalMinutes"),
        .paused = readBool(object, "paused", "pairing.paused"),
        .concurrency = readInteger(object, "concurrency", "pairing.concurrency"),
    };
    std::vector<FilterRuleRecord> rules;
    const Json* filters = member(object, "filters");
    // Missing or null filters mean no rules. The empty list is still stored below, because
    // validate refuses a pairing without an entry.
    if (filters != nullptr && !filters->is_null()) {
        for (const Json& rule : requireArray(filters, "pairing.filters")) {
            rules.push_back(readRule(rule, pairing.id));
        }
    }
    // A second pairing with the same ID replaces the rules of the first. That loss does not get
    // out, since validate then refuses the duplicate ID.
    doc.filtersByPairing.insert_or_assign(pairing.id, std::move(rules));
    return pairing;
}

// Where the reader stopped, as a person counts: lines and the characters
// (not bytes) of the line from 1, " (at line 3, character 7)".
std::string positionText(std::string_view text, std::size_t offset) {
    // An error at the end of input can point past the last byte; clamping keeps the loop inside
    // the text.
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t character = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            character = 1;
        } else if ((byte & 0xC0U) != 0x80U) {
            ++character;
        }
    }
    return " (at line " + std::to_string(line) + ", character " + std::to_string(character) + ")";
}

SetupDocument readDocument(std::string_view text) {
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // The reader's own message quotes its internals and the text read
        // so far; the user is told what went wrong and where.
        const std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        // The library counts bytes from 1 and reports one past the length at the end of input. The
        // text "[1," has 3 bytes and fails at byte 4, offset 3, which is not below the size and so
        // reads as an unexpected end.
        throw FormatError((offset >= text.size() ? std::string("Unexpected end of input")
                                                 : std::string("Unexpected character")) +
                          positionText(text, offset));
    } catch (const nlohmann::json::exception&) {
        // Numbers beyond a double's range (1E400), which the reader reports
        // as out of range.
        throw FormatError("Number out of range");
    }
    // References taken from here on point into json, which therefore has to outlive them; doc
    // receives copies. Members that are not asked for are ignored.
    const Json& root = requireObject(&json, "document");
    // The tag is tested before the version, so JSON of some other kind is reported as an
    // unsupported format whatever its version says.
    if (readString(root, "format", "format") != document_msg::kFormatTag) {
        throw FormatError(std::string(document_msg::kUnsupportedFormat));
    }
    const std::int64_t version = readInteger(root, "version", "version");
    if (version != 1 && version != 2)
        throw FormatError(std::string(document_msg::kUnsupportedVersion));

    SetupDocument doc;
    doc.exportedAt = parseSetupTime(readString(root, "exportedAt", "exportedAt"));
    const Json& settings = requireObject(member(root, "settings"), "settings");
    // Once the object has any member, both fields are required; an object with just one of them is
    // an error.
    if (!settings.empty()) {
        AppSettings read;
        read.notificationsEnabled =
            readBool(settings, "notificationsEnabled", "notificationsEnabled");
        read.themeMode =
            readEnum<AppThemeMode>(settings, "themeMode", "themeMode", &appThemeModeFromName);
        doc.settings = std::move(read);
    }
    for (const Json& account : requireArray(member(root, "accounts"), "accounts")) {
        doc.accounts.push_back(readAccount(account, version));
    }
    for (const Json& pairing : requireArray(member(root, "pairings"), "pairings")) {
        doc.pairings.push_back(readPairing(pairing, doc));
    }
    // Validation has to wait until everything is read, because it checks references between
    // pairings, accounts and rules.
    doc.validate();
    return doc;
}

}  // namespace

SetupDocument SetupDocument::parse(std::string_view text) {
    // The limit counts bytes and is tested before parsing, so an oversized text never becomes a
    // tree. Exactly 2 MiB is accepted.
    if (text.size() > static_cast<std::size_t>(document_msg::kMaxTextBytes)) {
        throw FormatError(std::string(document_msg::kTooLarge));
    }
    try {
        return readDocument(text);
    } catch (const FormatError&) {
        // Caught ahead of the general handler so that a format error keeps its own text; the
        // handler below would put the prefix in front of it.
        throw;
    } catch (const Error& e) {
        throw FormatError(std::string(document_msg::kInvalidDocumentPrefix) + e.what());
    }
}

}  // namespace wendlemark
