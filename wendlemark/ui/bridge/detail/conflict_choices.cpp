/*
 * Keeps a map from conflict id to chosen resolution beside the failure list of the last
 * application. Choices outlive the open list they were made for, so whatever counts them is given
 * the rows open now.
 */
#include "ui/bridge/detail/conflict_choices.h"

#include <QStringList>

namespace wendlemark {

std::optional<ConflictResolution> ConflictChoices::choiceOf(std::int64_t id) const {
    const auto it = choices_.find(id);
    if (it == choices_.end())
        return std::nullopt;
    return it->second;
}

void ConflictChoices::choose(std::int64_t id, ConflictResolution resolution) {
    choices_[id] = resolution;
}

void ConflictChoices::clear(std::int64_t id) {
    choices_.erase(id);
}

void ConflictChoices::chooseAll(const std::vector<ConflictRow>& open,
                                ConflictResolution resolution) {
    for (const ConflictRow& row : open)
        choices_[row.id] = resolution;
}

// Counts by open row, not by map entry: with choices for 3 and 7 and rows 7 and 9 open, the result
// is 1.
std::int64_t ConflictChoices::chosenCount(const std::vector<ConflictRow>& open) const {
    std::int64_t count = 0;
    for (const ConflictRow& row : open)
        count += choices_.count(row.id) ? 1 : 0;
    return count;
}

// Only ids reported as resolved lose their entry; the failure list is replaced, not appended to.
void ConflictChoices::applyEnded(const ConflictResolutionResult& result) {
    for (const auto& entry : result.resolved)
        choices_.erase(entry.first);
    failures_ = result.failures;
}

QString ConflictChoices::failureMessage() const {
    QStringList lines;
    for (const auto& [path, text] : failures_)
        lines.append(QString::fromStdString(path) + QStringLiteral(": ") +
                     QString::fromStdString(text));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace wendlemark
