// The choices the user made for a pairing's open conflicts on its detail
// page, and what the last application of them left behind: the failures,
// one line per path. Kept only for as long as the page is open; nothing here
// is stored. A value type, main thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/conflict_resolution.h"
#include "data/conflict_row.h"
#include "services/sync/conflict_resolver.h"

namespace wendlemark {

class ConflictChoices {
public:
    std::optional<ConflictResolution> choiceOf(std::int64_t id) const;
    // Tapping a segment: sets the row's choice.
    void choose(std::int64_t id, ConflictResolution resolution);
    // Tapping the chosen segment again: the row has no choice any more.
    void clear(std::int64_t id);
    void clearAll() { choices_.clear(); }
    // Keep all mine / theirs: every open row gets the choice, replacing the
    // ones made before.
    void chooseAll(const std::vector<ConflictRow>& open, ConflictResolution resolution);
    // Rows no longer open keep their entries but do not count.
    std::int64_t chosenCount(const std::vector<ConflictRow>& open) const;
    const std::map<std::int64_t, ConflictResolution>& all() const { return choices_; }

    // An application starts: the failures of the last one go.
    void applyStarted() { failures_.clear(); }
    // An application ended: the applied rows lose their choices, the failed
    // ones keep theirs and are listed.
    void applyEnded(const ConflictResolutionResult& result);
    const std::vector<std::pair<std::string, std::string>>& failures() const { return failures_; }
    // One line per failure, in the order they happened: the path, ": " and
    // the text as the resolver gave it.
    QString failureMessage() const;

private:
    std::map<std::int64_t, ConflictResolution> choices_;
    std::vector<std::pair<std::string, std::string>> failures_;
};

}  // namespace wendlemark
