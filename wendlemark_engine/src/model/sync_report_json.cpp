/*
 * Turns a sync report into JSON and reads it back. Writing builds an ordered object, with one
 * toJson overload per record type, and cleans strings through jsonText. Reading parses the text,
 * then takes the fields one by one through small helpers that check presence and type. Whatever a
 * helper finds wrong goes to reject, so the first problem met ends the read with a FormatError
 * naming the key, and no half-filled report is returned. Keys the reader does not ask for are
 * ignored.
 */
#include "model/sync_report_json.h"

#include <cstdint>
#include <limits>
#include <string>

#include "util/errors.h"
#include "util/utf8.h"

namespace wendlemark {
namespace {

using Json = nlohmann::ordered_json;

// File names (and error texts that quote them) come from the file system and
// need not be UTF-8; JSON text must be. Invalid bytes become U+FFFD so that
// writing a report can never fail.
Json jsonText(std::string_view s) {
    return Json(utf8::toValid(s));
}

[[noreturn]] void reject(const std::string& problem) {
    throw FormatError("Invalid sync report: " + problem);
}

// `where` is a prefix that ends in its own dot: "failures." and "relPath" give "failures.relPath"
// in quotes, while top-level keys pass an empty prefix.
std::string quotedKey(std::string_view where, const char* key) {
    return "\"" + std::string(where) + key + "\"";
}

// The reference points into `object`, which must outlive it. A key holding null counts as present
// and is left for the caller's type check to refuse.
const Json& required(const Json& object, std::string_view where, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        reject(quotedKey(where, key) + " is missing");
    return *it;
}

std::string readString(const Json& object, std::string_view where, const char* key) {
    const Json& value = required(object, where, key);
    if (!value.is_string())
        reject(quotedKey(where, key) + " must be a string");
    return value.get<std::string>();
}

std::int64_t readInteger(const Json& object, const char* key) {
    const Json& value = required(object, "", key);
    if (value.is_number_unsigned()) {
        // nlohmann keeps non-negative integers unsigned, up to 2^64 - 1.
        const auto u = value.get<std::uint64_t>();
        // Checked before the cast: 9223372036854775807 still fits, while one more would turn
        // negative.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            reject(quotedKey("", key) + " is out of range");
        }
        return static_cast<std::int64_t>(u);
    }
    // Reached by negative numbers, and by values toJson stored from a signed integer, which stay
    // signed until they pass through text. A number written as 5.0 is a float and is refused
    // below, as is an integer too large for 64 bits, which the parser turns into a float.
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    reject(quotedKey("", key) + " must be an integer");
}

// An array member; absent or null reads as empty only where that is allowed.
const Json* readArray(const Json& object, const char* key, bool optional) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        // Null is returned only when `optional` is set. A required key that holds null passes the
        // missing check and fails the array check instead, so the message fits what was found.
        if (optional)
            return nullptr;
        if (it == object.end())
            reject(quotedKey("", key) + " is missing");
    }
    if (!it->is_array())
        reject(quotedKey("", key) + " must be an array");
    return &*it;
}

// Must come before the fields are read: find on a value that is not an object finds nothing, and
// the error would speak of a missing key instead of a wrong entry.
const Json& objectEntry(const Json& entry, const char* key) {
    if (!entry.is_object())
        reject("entries of " + quotedKey("", key) + " must be objects");
    return entry;
}

}  // namespace

nlohmann::ordered_json toJson(const FileFailure& failure) {
    Json json = Json::object();
    json["relPath"] = jsonText(failure.relPath);
    json["message"] = jsonText(failure.message);
    return json;
}

nlohmann::ordered_json toJson(const ConflictRecord& conflict) {
    Json json = Json::object();
    json["relPath"] = jsonText(conflict.relPath);
    json["conflictRelPath"] = jsonText(conflict.conflictRelPath);
    json["device"] = jsonText(conflict.device);
    return json;
}

// The ordered JSON type keeps keys as inserted, so the order of these statements is the order in
// the stored text.
nlohmann::ordered_json toJson(const SyncReport& report) {
    Json json = Json::object();
    json["pairingId"] = jsonText(report.pairingId);
    json["startedAtMs"] = report.startedAtMs;
    json["durationMs"] = report.durationMs;
    json["filesTransferred"] = report.filesTransferred;
    json["bytesTransferred"] = report.bytesTransferred;
    json["filesDeleted"] = report.filesDeleted;
    json["status"] = std::string(toName(report.status));
    Json failuresJson = Json::array();
    for (const FileFailure& f : report.failures)
        failuresJson.push_back(toJson(f));
    json["failures"] = std::move(failuresJson);
    Json conflictsJson = Json::array();
    for (const ConflictRecord& c : report.conflicts)
        conflictsJson.push_back(toJson(c));
    json["conflicts"] = std::move(conflictsJson);
    Json notesJson = Json::array();
    for (const std::string& note : report.notes)
        notesJson.push_back(jsonText(note));
    json["notes"] = std::move(notesJson);
    return json;
}

std::string SyncReport::toJsonText() const {
    // The strings are valid already; replace is the second line of defence.
    return toJson(*this).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Also takes a JSON value that never was text, so it checks the top level itself instead of
// relying on fromJsonText.
SyncReport syncReportFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        reject("not a JSON object");
    SyncReport report;
    report.pairingId = readString(json, "", "pairingId");
    report.startedAtMs = readInteger(json, "startedAtMs");
    report.durationMs = readInteger(json, "durationMs");
    report.filesTransferred = readInteger(json, "filesTransferred");
    report.bytesTransferred = readInteger(json, "bytesTransferred");
    report.filesDeleted = readInteger(json, "filesDeleted");
    const std::string statusName = readString(json, "", "status");
    const auto status = syncStatusFromName(statusName);
    // An unknown name is refused rather than mapped to a default, so a new status must be added to
    // kSyncStatusNames before reports using it can be read.
    if (!status)
        reject("\"status\" names no sync status: \"" + utf8::toValid(statusName) + "\"");
    report.status = *status;

    // The dereference relies on readArray never returning null when `optional` is false.
    for (const Json& entry : *readArray(json, "failures", false)) {
        const Json& f = objectEntry(entry, "failures");
        report.failures.push_back(
            {readString(f, "failures.", "relPath"), readString(f, "failures.", "message")});
    }
    // Reports without "conflicts" or "notes", or with null there, are accepted and leave the
    // vectors empty.
    if (const Json* conflicts = readArray(json, "conflicts", true)) {
        for (const Json& entry : *conflicts) {
            const Json& c = objectEntry(entry, "conflicts");
            report.conflicts.push_back({readString(c, "conflicts.", "relPath"),
                                        readString(c, "conflicts.", "conflictRelPath"),
                                        readString(c, "conflicts.", "device")});
        }
    }
    if (const Json* notes = readArray(json, "notes", true)) {
        for (const Json& note : *notes) {
            if (!note.is_string())
                reject("entries of \"notes\" must be strings");
            report.notes.push_back(note.get<std::string>());
        }
    }
    return report;
}

SyncReport SyncReport::fromJsonText(std::string_view text) {
    Json json;
    try {
        // The library's own exceptions are turned into FormatError here, so callers have one type
        // to catch for bad syntax and for a wrong structure.
        json = Json::parse(text);
    } catch (const Json::exception& e) {  // syntax, or a number beyond a double's range
        reject(std::string("not JSON (") + e.what() + ")");
    }
    return syncReportFromJson(json);
}

}  // namespace wendlemark
