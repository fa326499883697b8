/*
 * Converts lists of conflict records to QML values and back, copying each record whole and keeping
 * order and duplicates, so a round trip gives the same rows; an empty list stays empty.
 */
#include "ui/bridge/detail/conflict_row_value.h"

namespace wendlemark {

QList<ConflictRowValue> ConflictRowValue::listOf(const std::vector<ConflictRow>& rows) {
    QList<ConflictRowValue> values;
    values.reserve(static_cast<qsizetype>(rows.size()));
    for (const ConflictRow& row : rows)
        values.append(ConflictRowValue(row));
    return values;
}

std::vector<ConflictRow> ConflictRowValue::rowsOf(const QList<ConflictRowValue>& values) {
    std::vector<ConflictRow> rows;
    rows.reserve(static_cast<std::size_t>(values.size()));
    for (const ConflictRowValue& value : values)
        rows.push_back(value.row());
    return rows;
}

}  // namespace wendlemark
