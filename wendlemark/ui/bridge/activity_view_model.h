// The rows of the home screen's activity section: one flat list in which a
// row is either a day band (`heading`) or a run, so that one ListView holds
// both. Built from the recent-activity records ({pairingId, report}) and the
// pairing list ({id, name}) as the state bridge hands them out; recomputed
// when either changes or the catalogue's language does. Headings are taken
// against the clock at each recompute; nothing refreshes them on a timer.
//
// A recompute changes the rows in place: a new run is inserted at the top,
// rows that dropped out are removed, changed texts are updated, so that the
// list keeps its delegates and its scroll offset.
//
// Main thread only.
#pragma once

#include <QJSValue>
#include <QVariantList>
#include <vector>

#include "ui/bridge/catalogue_list_model.h"

namespace wendlemark {

class ActivityViewModel : public CatalogueListModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList records READ records WRITE setRecords NOTIFY recordsChanged)
    Q_PROPERTY(QVariantList pairings READ pairings WRITE setPairings NOTIFY pairingsChanged)
    // A function giving the current time in ms (the root's clock); the system
    // clock when unset.
    Q_PROPERTY(QJSValue clock READ clock WRITE setClock NOTIFY clockChanged)
    Q_PROPERTY(int recordCount READ recordCount NOTIFY rowsRebuilt)
    // Times the rows were recomputed (benchmarks and tests wait on it).
    Q_PROPERTY(int revision READ revision NOTIFY rowsRebuilt)

public:
    enum Role {
        BandRole = Qt::UserRole + 1,
        HeadingRole,
        TimeRole,
        NameRole,
        StatusLabelRole,
        StatusRoleRole,
        OkRole,
        CountsRole,
        TookRole,
        DetailRole,
    };

    explicit ActivityViewModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList records() const { return records_; }
    void setRecords(const QVariantList& records);
    QVariantList pairings() const { return pairings_; }
    void setPairings(const QVariantList& pairings);
    QJSValue clock() const { return clock_; }
    void setClock(const QJSValue& clock);
    int recordCount() const { return static_cast<int>(records_.size()); }
    int revision() const { return revision_; }

    // The clock's time now, in ms.
    Q_INVOKABLE double currentTimeMs() const { return static_cast<double>(now()); }

signals:
    void recordsChanged();
    void pairingsChanged();
    void clockChanged();
    void rowsRebuilt();

public:
    struct Row {
        QString key;
        bool band = false;
        QString heading;
        QString time;
        QString name;
        QString statusLabel;
        QString statusRole;
        bool ok = false;
        QString counts;
        QString took;
        QString detail;

        bool operator==(const Row&) const = default;
    };

private:
    void rebuild() override;
    std::vector<Row> buildRows() const;
    void applyRows(std::vector<Row> rows);
    qint64 now() const;

    QVariantList records_;
    QVariantList pairings_;
    QJSValue clock_;
    std::vector<Row> rows_;
    int revision_ = 0;
};

}  // namespace wendlemark
