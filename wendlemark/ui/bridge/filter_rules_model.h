// The filter manager's list model over a pairing's rules cell.
#pragma once

#include <QtQml/qqml.h>

#include <QAbstractListModel>
#include <QHash>
#include <QVariantList>
#include <QVariantMap>

namespace wendlemark {

// Main thread only. `records` is the cell's list of record maps; a new list
// reaches the view as the removals, insertions, moves and row changes that
// turn the old list into it (one move for a dragged rule, one row change for
// a switched one), never as a reset, so that delegates, scroll position and
// focus survive a write.
class FilterRulesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList records READ records WRITE setRecords NOTIFY recordsChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY recordsChanged)

public:
    enum Role { RecordRole = Qt::UserRole + 1, RuleIdRole, RuleRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList records() const { return records_; }
    void setRecords(const QVariantList& records);

signals:
    void recordsChanged();

private:
    bool applyAsOneMove(const QVariantList& next);
    void applyInSteps(const QVariantList& next);

    QVariantList records_;
};

}  // namespace wendlemark
