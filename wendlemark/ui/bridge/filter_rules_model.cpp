#include "ui/bridge/filter_rules_model.h"

namespace wendlemark {

namespace {

QString idOf(const QVariant& record) {
    return record.toMap().value(QStringLiteral("id")).toString();
}

qsizetype indexOfId(const QVariantList& list, const QString& id, qsizetype from = 0) {
    for (qsizetype i = from; i < list.size(); ++i) {
        if (idOf(list[i]) == id)
            return i;
    }
    return -1;
}

}  // namespace

int FilterRulesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant FilterRulesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= records_.size())
        return {};
    const QVariantMap record = records_[index.row()].toMap();
    switch (role) {
        case RecordRole:
            return record;
        case RuleIdRole:
            return record.value(QStringLiteral("id"));
        case RuleRole:
            return record.value(QStringLiteral("rule"));
        default:
            return {};
    }
}

QHash<int, QByteArray> FilterRulesModel::roleNames() const {
    return {{RecordRole, "record"}, {RuleIdRole, "ruleId"}, {RuleRole, "rule"}};
}

void FilterRulesModel::setRecords(const QVariantList& records) {
    if (records == records_)
        return;
    if (records_.isEmpty() || records.isEmpty()) {
        // The first list (or none): one insertion or removal of every row.
        if (!records_.isEmpty()) {
            beginRemoveRows({}, 0, static_cast<int>(records_.size()) - 1);
            records_.clear();
            endRemoveRows();
        } else {
            beginInsertRows({}, 0, static_cast<int>(records.size()) - 1);
            records_ = records;
            endInsertRows();
        }
        emit recordsChanged();
        return;
    }
    if (!applyAsOneMove(records))
        applyInSteps(records);
    // The moves and insertions above only place the rows; the values are
    // the new ones from here on.
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records_[i] != records[i]) {
            records_[i] = records[i];
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
    }
    emit recordsChanged();
}

bool FilterRulesModel::applyAsOneMove(const QVariantList& next) {
    if (next.size() != records_.size())
        return false;
    qsizetype first = 0;
    while (first < next.size() && idOf(next[first]) == idOf(records_[first]))
        ++first;
    if (first == next.size())
        return false;  // same order: row changes only
    qsizetype last = next.size() - 1;
    while (idOf(next[last]) == idOf(records_[last]))
        --last;
    // Either the first differing row went down to `last` or the last one
    // came up to `first`; the rows between moved by one.
    auto shifted = [&](qsizetype from, qsizetype to, int step) {
        for (qsizetype i = from; i != to; i += step) {
            if (idOf(next[i]) != idOf(records_[i + step]))
                return false;
        }
        return true;
    };
    if (idOf(next[last]) == idOf(records_[first]) && shifted(first, last, 1)) {
        beginMoveRows({}, static_cast<int>(first), static_cast<int>(first), {},
                      static_cast<int>(last + 1));
        records_.move(first, last);
        endMoveRows();
        return true;
    }
    if (idOf(next[first]) == idOf(records_[last]) && shifted(last, first, -1)) {
        beginMoveRows({}, static_cast<int>(last), static_cast<int>(last), {},
                      static_cast<int>(first));
        records_.move(last, first);
        endMoveRows();
        return true;
    }
    return false;
}

void FilterRulesModel::applyInSteps(const QVariantList& next) {
    // Rows whose id is gone, from the end so the indexes stay valid.
    for (qsizetype i = records_.size() - 1; i >= 0; --i) {
        if (indexOfId(next, idOf(records_[i])) < 0) {
            beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
            records_.removeAt(i);
            endRemoveRows();
        }
    }
    // Then each place in turn: the row already there, a row from further
    // down moved up, or a new one.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QString id = idOf(next[i]);
        if (i < records_.size() && idOf(records_[i]) == id)
            continue;
        const qsizetype at = indexOfId(records_, id, i);
        if (at < 0 && i == records_.size()) {
            // The rest is new (an appended preset): one insertion.
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(next.size()) - 1);
            records_.append(next.mid(i));
            endInsertRows();
            break;
        }
        if (at > i) {
            beginMoveRows({}, static_cast<int>(at), static_cast<int>(at), {}, static_cast<int>(i));
            records_.move(at, i);
            endMoveRows();
        } else {
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
            records_.insert(i, next[i]);
            endInsertRows();
        }
    }
}

}  // namespace wendlemark
