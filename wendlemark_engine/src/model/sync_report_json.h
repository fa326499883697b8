#pragma once

// The sync report as a JSON value, for code that embeds it in a document of its
// own or reads it back from one. Kept out of sync_report.h so that the engine's
// headers do not pull in nlohmann-json; who includes this links it too.

#include <nlohmann/json.hpp>

#include "model/sync_report.h"

namespace wendlemark {

// The JSON objects, keys in the stored order. Never throw: file names that are
// not valid UTF-8 have their invalid bytes replaced when encoded.
nlohmann::ordered_json toJson(const FileFailure& failure);
nlohmann::ordered_json toJson(const ConflictRecord& conflict);
nlohmann::ordered_json toJson(const SyncReport& report);

// Strict reader; throws FormatError on anything that breaks the format.
SyncReport syncReportFromJson(const nlohmann::ordered_json& json);

}  // namespace wendlemark
