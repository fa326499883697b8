// The filter manager's list model over a pairing's rules cell.
#pragma once

#include <QtQml/qqml.h>

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

#include "data/filter_rule_record.h"
#include "ui/bridge/filters/filter_rule_value.h"

namespace wendlemark {

// Main thread only. One row per stored record in list order: its id (role
// `ruleId`) and its rule (role `rule`, a filterRule value). A new list
// reaches the view as the removals, insertions, moves and row changes that
// turn the old list into it (one move for a dragged rule, one row change
// for a switched one), never as a reset, so that delegates, scroll
// position and focus survive a write.
class FilterRulesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A pairing's rules come from FilterRules.of(id).rules")
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    enum Role { RuleIdRole = Qt::UserRole + 1, RuleRole };
    Q_ENUM(Role)

    explicit FilterRulesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(records_.size()); }
    const std::vector<FilterRuleRecord>& records() const { return records_; }
    void setRecords(const std::vector<FilterRuleRecord>& records);

    // The row of a rule id; -1 when no row has it.
    Q_INVOKABLE int indexOf(const QString& ruleId) const;
    // The id and the rule of that row; empty outside the rows.
    Q_INVOKABLE QString idAt(int row) const;
    Q_INVOKABLE wendlemark::FilterRuleValue ruleAt(int row) const;

signals:
    // After every setRecords that changed a row.
    void changed();

private:
    bool applyAsOneMove(const std::vector<FilterRuleRecord>& next);
    void applyInSteps(const std::vector<FilterRuleRecord>& next);

    std::vector<FilterRuleRecord> records_;
};

}  // namespace wendlemark
