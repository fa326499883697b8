/*
 * Holds the filter rules a view draws and turns each whole new list into small row changes, so
 * that the view can keep its delegates and animate. setRecords is the way in: it drops an
 * identical list, handles a change from or to empty in one go, and otherwise first brings the rows
 * into the new order by id and then updates their values. Rows are matched by id alone, so ids
 * have to be unique within a list. Each change to the rows sits between the matching begin and end
 * calls of QAbstractListModel.
 */
#include "ui/bridge/filters/filter_rules_model.h"

#include <algorithm>
#include <cstddef>

namespace wendlemark {

namespace {

using Records = std::vector<FilterRuleRecord>;

// Lists the fields one by one. A field added to FilterRule has to be added here too, or setRecords
// would take a list that differs only in that field for the one already shown.
bool sameRule(const FilterRule& a, const FilterRule& b) {
    return a.action() == b.action() && a.pattern() == b.pattern() && a.target() == b.target() &&
           a.enabled() == b.enabled() && a.minSizeBytes() == b.minSizeBytes() &&
           a.maxSizeBytes() == b.maxSizeBytes() && a.modifiedAfterMs() == b.modifiedAfterMs() &&
           a.modifiedBeforeMs() == b.modifiedBeforeMs();
}

// The position counts as well, so rows that were shifted by a move are also reported as changed
// once their numbers differ.
bool sameRecord(const FilterRuleRecord& a, const FilterRuleRecord& b) {
    return a.id == b.id && a.pairingId == b.pairingId && a.position == b.position &&
           sameRule(a.rule, b.rule);
}

bool sameList(const Records& a, const Records& b) {
    // The form of std::equal with both ends also answers false for lists of different length.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameRecord);
}

// Gives -1 when the id is not found at or after `from`.
std::ptrdiff_t indexOfId(const Records& list, const std::string& id, std::size_t from = 0) {
    for (std::size_t i = from; i < list.size(); ++i) {
        if (list[i].id == id)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// The element at `from` put at `to`, the ones between shifted by one.
void moveElement(Records& list, std::size_t from, std::size_t to) {
    // With [a, b, c, d], moving 0 to 2 rotates the first three elements into [b, c, a, d], and
    // moving 3 to 1 rotates the last three into [a, d, b, c]. Equal indexes change nothing.
    const auto at = [&](std::size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else if (to < from)
        std::rotate(at(to), at(from), at(from + 1));
}

}  // namespace

FilterRulesModel::FilterRulesModel(QObject* parent) : QAbstractListModel(parent) {}

int FilterRulesModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, which would be one of the rows, has no children.
    return parent.isValid() ? 0 : count();
}

QVariant FilterRulesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const FilterRuleRecord& record = records_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case RuleIdRole:
            return QString::fromStdString(record.id);
        case RuleRole:
            return QVariant::fromValue(FilterRuleValue(record.rule));
        default:
            return {};
    }
}

QHash<int, QByteArray> FilterRulesModel::roleNames() const {
    return {{RuleIdRole, "ruleId"}, {RuleRole, "rule"}};
}

int FilterRulesModel::indexOf(const QString& ruleId) const {
    return static_cast<int>(indexOfId(records_, ruleId.toStdString()));
}

QString FilterRulesModel::idAt(int row) const {
    if (row < 0 || row >= count())
        return {};
    return QString::fromStdString(records_[static_cast<std::size_t>(row)].id);
}

FilterRuleValue FilterRulesModel::ruleAt(int row) const {
    if (row < 0 || row >= count())
        return {};
    return FilterRuleValue(records_[static_cast<std::size_t>(row)].rule);
}

void FilterRulesModel::setRecords(const Records& records) {
    // Returning before any signal keeps a repeated identical list from disturbing the view.
    if (sameList(records, records_))
        return;
    // Two empty lists were already caught as equal, so exactly one side is empty here and the last
    // row index below is never -1.
    if (records_.empty() || records.empty()) {
        // The first list (or none): one insertion or removal of every row.
        if (!records_.empty()) {
            beginRemoveRows({}, 0, count() - 1);
            records_.clear();
            endRemoveRows();
        } else {
            beginInsertRows({}, 0, static_cast<int>(records.size()) - 1);
            records_ = records;
            endInsertRows();
        }
        emit changed();
        return;
    }
    if (!applyAsOneMove(records))
        applyInSteps(records);
    // The moves and insertions above only place the rows; the values are
    // the new ones from here on.
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Runs after the rows are in place, when index i means the same rule in both lists. An
        // edit that keeps the order gets here with no row moved and ends as dataChanged for the
        // edited rows only.
        if (!sameRecord(records_[i], records[i])) {
            records_[i] = records[i];
            const QModelIndex changedRow = index(static_cast<int>(i));
            emit dataChanged(changedRow, changedRow);
        }
    }
    emit changed();
}

// Recognises the result of dragging one row. From [a, b, c, d] to [b, c, a, d] the lists differ
// from 0 to 2, the new row 2 is the old row 0, and the rows between moved up by one, so a single
// move explains it. On false nothing has been changed, and applyInSteps can start from the same
// rows.
bool FilterRulesModel::applyAsOneMove(const Records& next) {
    if (next.size() != records_.size())
        return false;
    std::size_t first = 0;
    while (first < next.size() && next[first].id == records_[first].id)
        ++first;
    if (first == next.size())
        return false;  // same order: row changes only
    // Needs no lower bound: the rows at `first` differ, so the loop stops there at the latest.
    std::size_t last = next.size() - 1;
    while (next[last].id == records_[last].id)
        --last;
    // Either the first differing row went down to `last` or the last one
    // came up to `first`; the rows between moved by one.
    auto shiftedDown = [&] {
        for (std::size_t i = first; i != last; ++i) {
            if (next[i].id != records_[i + 1].id)
                return false;
        }
        return true;
    };
    auto shiftedUp = [&] {
        for (std::size_t i = last; i != first; --i) {
            if (next[i].id != records_[i - 1].id)
                return false;
        }
        return true;
    };
    // Swapping two neighbours fits both cases, and this one, tested first, reports it as a move
    // down.
    if (next[last].id == records_[first].id && shiftedDown()) {
        // Qt wants the destination as the row to insert before, counted before the move. Going
        // down that is last + 1; going up, in the case below, it is `first` itself.
        beginMoveRows({}, static_cast<int>(first), static_cast<int>(first), {},
                      static_cast<int>(last + 1));
        moveElement(records_, first, last);
        endMoveRows();
        return true;
    }
    if (next[first].id == records_[last].id && shiftedUp()) {
        beginMoveRows({}, static_cast<int>(last), static_cast<int>(last), {},
                      static_cast<int>(first));
        moveElement(records_, last, first);
        endMoveRows();
        return true;
    }
    return false;
}

// Reaches the new order for any mix of changes. From [a, b, c] to [c, a, d], b is removed, c moves
// from 1 to 0, a already fits, and d is inserted at the end.
void FilterRulesModel::applyInSteps(const Records& next) {
    // Rows whose id is gone, from the end so the indexes stay valid.
    for (std::size_t i = records_.size(); i-- > 0;) {
        if (indexOfId(next, records_[i].id) < 0) {
            beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
            records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
            endRemoveRows();
        }
    }
    // Then each place in turn: the row already there, a row from further
    // down moved up, or a new one.
    for (std::size_t i = 0; i < next.size(); ++i) {
        const std::string& id = next[i].id;
        if (i < records_.size() && records_[i].id == id)
            continue;
        // Rows before i are settled, so the search starts at i. What it finds lies further down,
        // as a match at i itself was skipped above.
        const std::ptrdiff_t at = indexOfId(records_, id, i);
        if (at < 0 && i == records_.size()) {
            // The rest is new (an appended preset): one insertion.
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(next.size()) - 1);
            records_.insert(records_.end(), next.begin() + static_cast<std::ptrdiff_t>(i),
                            next.end());
            endInsertRows();
            // That insertion covered all the remaining places, so going on would have nothing to
            // do.
            break;
        }
        if (at > static_cast<std::ptrdiff_t>(i)) {
            beginMoveRows({}, static_cast<int>(at), static_cast<int>(at), {}, static_cast<int>(i));
            moveElement(records_, static_cast<std::size_t>(at), i);
            endMoveRows();
        } else {
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
            // The whole new record goes in, so the value pass in setRecords finds this row equal
            // and sends no dataChanged for it.
            records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(i), next[i]);
            endInsertRows();
        }
    }
}

}  // namespace wendlemark
