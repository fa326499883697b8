#include "data/setup_document.h"

#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "util/errors.h"

namespace wendlemark {

using Json = nlohmann::ordered_json;
namespace msg = setup_document_messages;

// ---- times --------------------------------------------------------------------

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year, month, day;
};

Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp + (mp < 10 ? 3 : -9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The instants a date can name: 100,000,000 days either side of the epoch.
constexpr std::int64_t kMaxMicros = 8'640'000'000'000'000'000;

[[noreturn]] void invalidDate() {
    throw FormatError(std::string(msg::kInvalidDate));
}

}  // namespace

std::string formatSetupTime(SetupTime time) {
    const std::int64_t micros = time.time_since_epoch().count();
    const std::int64_t perDay = 86'400'000'000;
    const std::int64_t days = floorDiv(micros, perDay);
    std::int64_t rest = micros - days * perDay;
    const Civil c = civilFromDays(days);
    const std::int64_t us = rest % 1000;
    rest /= 1000;
    const std::int64_t ms = rest % 1000;
    rest /= 1000;
    const std::int64_t s = rest % 60;
    rest /= 60;
    const std::int64_t mi = rest % 60;
    const std::int64_t h = rest / 60;

    char buffer[64];
    int n = 0;
    if (c.year >= 0 && c.year <= 9999) {
        n = std::snprintf(buffer, sizeof buffer, "%04lld", static_cast<long long>(c.year));
    } else {
        n = std::snprintf(buffer, sizeof buffer, "%c%06lld", c.year < 0 ? '-' : '+',
                          static_cast<long long>(c.year < 0 ? -c.year : c.year));
    }
    std::string text(buffer, static_cast<std::size_t>(n));
    n = std::snprintf(buffer, sizeof buffer, "-%02lld-%02lldT%02lld:%02lld:%02lld.%03lld",
                      static_cast<long long>(c.month), static_cast<long long>(c.day),
                      static_cast<long long>(h), static_cast<long long>(mi),
                      static_cast<long long>(s), static_cast<long long>(ms));
    text.append(buffer, static_cast<std::size_t>(n));
    if (us != 0) {
        n = std::snprintf(buffer, sizeof buffer, "%03lld", static_cast<long long>(us));
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text + "Z";
}

namespace {

struct DateFields {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t micros = 0;  // the first six fraction digits, the rest dropped
    bool hasZone = false;
    std::int64_t offsetMinutes = 0;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exactly two digits at s[p]; advances past them.
bool twoDigits(std::string_view s, std::size_t& p, std::int64_t& out) {
    if (p + 2 > s.size() || !isDigit(s[p]) || !isDigit(s[p + 1]))
        return false;
    out = (s[p] - '0') * 10 + (s[p + 1] - '0');
    p += 2;
    return true;
}

// Everything after the year: "-"? MM "-"? DD, then optionally a time
// ([ T] hh (":"? mm (":"? ss ([.,] digits)?)?)?) with an optional zone
// (" "? "Z" | " "? [+-] hh (":"? mm)?), and nothing after it.
std::optional<DateFields> parseAfterYear(std::string_view s, std::size_t p, std::int64_t year) {
    const std::size_t n = s.size();
    DateFields f;
    f.year = year;
    if (p < n && s[p] == '-')
        ++p;
    if (!twoDigits(s, p, f.month))
        return std::nullopt;
    if (p < n && s[p] == '-')
        ++p;
    if (!twoDigits(s, p, f.day))
        return std::nullopt;
    if (p == n)
        return f;
    if (s[p] != ' ' && s[p] != 'T')
        return std::nullopt;
    ++p;
    if (!twoDigits(s, p, f.hour))
        return std::nullopt;

    std::size_t q = p + (p < n && s[p] == ':' ? 1 : 0);
    if (twoDigits(s, q, f.minute)) {
        p = q;
        q = p + (p < n && s[p] == ':' ? 1 : 0);
        if (twoDigits(s, q, f.second)) {
            p = q;
            if (p + 1 < n && (s[p] == '.' || s[p] == ',') && isDigit(s[p + 1])) {
                ++p;
                std::size_t digits = 0;
                for (; p < n && isDigit(s[p]); ++p, ++digits) {
                    if (digits < 6)
                        f.micros = f.micros * 10 + (s[p] - '0');
                }
                for (; digits < 6; ++digits)
                    f.micros *= 10;
            }
        }
    }

    q = p + (p < n && s[p] == ' ' ? 1 : 0);
    if (q < n && (s[q] == 'Z' || s[q] == 'z')) {
        f.hasZone = true;
        p = q + 1;
    } else if (q < n && (s[q] == '+' || s[q] == '-')) {
        const std::int64_t sign = s[q] == '-' ? -1 : 1;
        std::size_t r = q + 1;
        std::int64_t hh = 0;
        std::int64_t mm = 0;
        if (twoDigits(s, r, hh)) {
            std::size_t t = r + (r < n && s[r] == ':' ? 1 : 0);
            if (twoDigits(s, t, mm))
                r = t;
            f.hasZone = true;
            f.offsetMinutes = sign * (hh * 60 + mm);
            p = r;
        }
    }
    if (p != n)
        return std::nullopt;
    return f;
}

// Extended or basic ISO 8601 with a year of four to six digits; where the
// year's length is ambiguous (basic form), the longest that fits wins.
std::optional<DateFields> parseDateFields(std::string_view s) {
    std::size_t p = 0;
    std::int64_t sign = 1;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        sign = s[p] == '-' ? -1 : 1;
        ++p;
    }
    std::size_t run = 0;
    while (p + run < s.size() && isDigit(s[p + run]))
        ++run;
    for (std::size_t length = 6; length >= 4; --length) {
        if (run < length)
            continue;
        std::int64_t year = 0;
        for (std::size_t i = 0; i < length; ++i)
            year = year * 10 + (s[p + i] - '0');
        if (auto fields = parseAfterYear(s, p + length, sign * year))
            return fields;
    }
    return std::nullopt;
}

}  // namespace

SetupTime parseSetupTime(std::string_view text) {
    const std::optional<DateFields> parsed = parseDateFields(text);
    if (!parsed)
        invalidDate();
    std::int64_t year = parsed->year;
    std::int64_t month = parsed->month;
    const std::int64_t day = parsed->day;
    const std::int64_t hour = parsed->hour;
    std::int64_t minute = parsed->minute;
    const std::int64_t second = parsed->second;
    const std::int64_t fraction = parsed->micros;
    // Out-of-range fields carry over (month 13 is January of the next year),
    // as the calendar arithmetic of the document's writers does.
    year += floorDiv(month - 1, 12);
    month = month - 1 - floorDiv(month - 1, 12) * 12 + 1;
    const std::int64_t days = daysFromCivil(year, month, 1) + day - 1;
    if (days > 100'000'001 || days < -100'000'001)
        invalidDate();

    std::int64_t micros = 0;
    if (parsed->hasZone) {
        minute -= parsed->offsetMinutes;
        micros = (((days * 24 + hour) * 60 + minute) * 60 + second) * 1'000'000 + fraction;
    } else {
        std::tm tm{};
        tm.tm_year = static_cast<int>(year - 1900);
        tm.tm_mon = static_cast<int>(month - 1);
        tm.tm_mday = static_cast<int>(day);
        tm.tm_hour = static_cast<int>(hour);
        tm.tm_min = static_cast<int>(minute);
        tm.tm_sec = static_cast<int>(second);
        tm.tm_isdst = -1;
        // mktime carries over out-of-range fields like the UTC path does.
        const std::time_t t = std::mktime(&tm);
        micros = static_cast<std::int64_t>(t) * 1'000'000 + fraction;
    }
    if (micros > kMaxMicros || micros < -kMaxMicros)
        invalidDate();
    return SetupTime(std::chrono::microseconds(micros));
}

// ---- validation ---------------------------------------------------------------

namespace {

[[noreturn]] void invalid(std::string_view message) {
    throw ArgumentError(std::string(message));
}

bool hasDotSegment(const std::string& path) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        const std::string_view segment =
            std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
        if (segment == "." || segment == "..")
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

}  // namespace

void validateRemotePrefix(const std::string& remotePrefix) {
    if (hasDotSegment(remotePrefix)) {
        throw ArgumentError(std::string(setup_document_messages::kRemotePrefixSegments),
                            "remotePrefix", remotePrefix);
    }
}

void SetupDocument::validate() const {
    if (accounts.size() > msg::kMaxAccounts || pairings.size() > msg::kMaxPairings) {
        invalid(msg::kItemLimits);
    }
    std::set<std::string> accountIds;
    for (const Account& account : accounts) {
        if (account.id.empty() || !accountIds.insert(account.id).second)
            invalid(msg::kAccountIds);
    }
    std::set<std::string> pairingIds;
    std::set<std::string> ruleIds;
    for (const Pairing& pairing : pairings) {
        if (pairing.id.empty() || !pairingIds.insert(pairing.id).second)
            invalid(msg::kPairingIds);
        if (accountIds.count(pairing.accountId) == 0)
            invalid(msg::kMissingAccount);
        const std::int64_t c = pairing.concurrency;
        const bool directionValid = pairing.direction == "push" || pairing.direction == "pull" ||
                                    pairing.direction == "twoWay";
        const bool intervalValid =
            !pairing.intervalMinutes ||
            (*pairing.intervalMinutes > 0 && pairing.scheduleKind == ScheduleKind::interval);
        if (!directionValid || (c != 1 && c != 2 && c != 4 && c != 8) || !intervalValid) {
            invalid(msg::kPairingValues);
        }
        // A remote prefix with "." or ".." segments could reach outside the
        // account's root; a relative local folder would depend on where the
        // application happens to run.
        validateRemotePrefix(pairing.remotePrefix);
        if (!std::filesystem::path(pairing.localPath).is_absolute()) {
            throw ArgumentError(std::string(msg::kLocalPathNotAbsolute), "localPath",
                                pairing.localPath);
        }
        const auto rules = filtersByPairing.find(pairing.id);
        if (rules == filtersByPairing.end() || rules->second.size() > msg::kMaxRulesPerPairing) {
            invalid(msg::kPairingRules);
        }
        for (std::size_t i = 0; i < rules->second.size(); ++i) {
            const FilterRuleRecord& record = rules->second[i];
            if (record.id.empty() || !ruleIds.insert(record.id).second ||
                record.pairingId != pairing.id) {
                invalid(msg::kRuleIds);
            }
            if (record.position != static_cast<std::int64_t>(i))
                invalid(msg::kRulePositions);
        }
    }
    for (const auto& [pairingId, rules] : filtersByPairing) {
        if (pairingIds.count(pairingId) == 0)
            invalid(msg::kMissingPairing);
    }
}

// ---- writing ------------------------------------------------------------------

namespace {

Json optionalNumber(const std::optional<std::int64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json documentJson(const SetupDocument& doc) {
    Json json = Json::object();
    json["format"] = msg::kFormatTag;
    json["version"] = 2;
    json["exportedAt"] = formatSetupTime(doc.exportedAt);
    Json settings = Json::object();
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
        for (const FilterRuleRecord& record : doc.filtersByPairing.at(pairing.id)) {
            const FilterRule& rule = record.rule;
            Json r = Json::object();
            r["id"] = record.id;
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
        return json.dump(indent);
    } catch (const nlohmann::json::type_error& e) {
        // Text that is not UTF-8 (a folder name from an odd file system) is
        // refused rather than exported altered.
        throw FormatError(std::string("Setup document holds text that is not valid UTF-8: ") +
                          e.what());
    }
}

}  // namespace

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

[[noreturn]] void wrong(const std::string& path, std::string_view what) {
    throw FormatError(path + " " + std::string(what));
}

const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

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
        if (value->is_number_integer() && !value->is_number_unsigned()) {
            return value->get<std::int64_t>();
        }
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() <=
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(value->get<std::uint64_t>());
        }
    }
    wrong(path, "must be an integer");
}

std::int64_t readInteger(const Json& object, const char* key, const std::string& path) {
    return asInteger(member(object, key), path);
}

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
    if (version == 1) {
        // The flat S3 account of the first format; its fields become the S3
        // kind's settings.
        account.settings["endpoint"] = readString(object, "endpoint", "account.endpoint");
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
    if (filters != nullptr && !filters->is_null()) {
        for (const Json& rule : requireArray(filters, "pairing.filters")) {
            rules.push_back(readRule(rule, pairing.id));
        }
    }
    doc.filtersByPairing.insert_or_assign(pairing.id, std::move(rules));
    return pairing;
}

SetupDocument readDocument(std::string_view text) {
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors, and numbers beyond a double's range (1E400), which
        // the reader reports as out of range.
        throw FormatError(e.what());
    }
    const Json& root = requireObject(&json, "document");
    if (readString(root, "format", "format") != msg::kFormatTag) {
        throw FormatError(std::string(msg::kUnsupportedFormat));
    }
    const std::int64_t version = readInteger(root, "version", "version");
    if (version != 1 && version != 2)
        throw FormatError(std::string(msg::kUnsupportedVersion));

    SetupDocument doc;
    doc.exportedAt = parseSetupTime(readString(root, "exportedAt", "exportedAt"));
    const Json& settings = requireObject(member(root, "settings"), "settings");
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
    doc.validate();
    return doc;
}

}  // namespace

SetupDocument SetupDocument::parse(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(msg::kMaxTextBytes)) {
        throw FormatError(std::string(msg::kTooLarge));
    }
    try {
        return readDocument(text);
    } catch (const FormatError&) {
        throw;
    } catch (const Error& e) {
        throw FormatError(std::string(msg::kInvalidDocumentPrefix) + e.what());
    }
}

}  // namespace wendlemark
