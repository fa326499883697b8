// The rows of the home screen's activity section: one flat list in which a
// row is either a day band (`heading`) or a run, so that one ListView holds
// both. Built from the recent-activity records and the stored pairings (the
// Pairings singleton: their names); recomputed when either changes or the
// catalogue's language does.
// Headings are taken against the clock at each recompute; nothing refreshes
// them on a timer.
//
// The records come from the feed (the Activity singleton), read as the
// state's own records without a detour through QML maps, or else from
// `records` ({pairingId, report} maps as the state bridge hands them out).
//
// A recompute changes the rows in place: a new run is inserted at the top,
// rows that dropped out are removed, changed texts are updated, so that the
// list keeps its delegates and its scroll offset. After a change of the
// records alone, only runs that are new or whose record changed are
// formatted again; the others keep their texts.
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QHash>
#include <QJSValue>
#include <QPointer>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/sync/attention_note.h"
#include "ui/bridge/shared/catalogue_list_model.h"
#include "ui/bridge/shared/pairings_singleton.h"

namespace wendlemark {

class ActivitySingleton;
class AppLocalizations;

// The base is named in full: Qt 6.4's QML type registrar finds it only so.
class ActivityViewModel : public wendlemark::CatalogueListModel {
    Q_OBJECT
    QML_ELEMENT
    // The Activity singleton; while set, `records` is not read.
    Q_PROPERTY(QObject* feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(QVariantList records READ records WRITE setRecords NOTIFY recordsChanged)
    Q_PROPERTY(wendlemark::PairingsSingleton* pairings READ pairings WRITE setPairings NOTIFY
                   pairingsChanged)
    // A function giving the current time in ms (the root's clock); the system
    // clock when unset.
    Q_PROPERTY(QJSValue clock READ clock WRITE setClock NOTIFY clockChanged)
    Q_PROPERTY(int recordCount READ recordCount NOTIFY recordCountChanged)
    // The runs started in the last 72 hours: the feed's count, which its
    // cell takes with the records against the state's clock (the root's).
    // Without a feed, counted in the records against `clock` when their
    // oldest started before that window (then every run of it is listed),
    // else the number of records.
    Q_PROPERTY(int runsInThreeDays READ runsInThreeDays NOTIFY runsInThreeDaysChanged)
    // That count as the desktop subtitle says it ("2 runs in the last three
    // days · Most recent first"), in the catalogue's language; made again
    // only when the count or the language changed.
    Q_PROPERTY(QString runsSummary READ runsSummary NOTIFY runsSummaryChanged)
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

    QObject* feed() const;
    void setFeed(QObject* feed);
    QVariantList records() const { return recordList_; }
    void setRecords(const QVariantList& records);
    PairingsSingleton* pairings() const { return pairings_.data(); }
    void setPairings(PairingsSingleton* pairings);
    QJSValue clock() const { return clock_; }
    void setClock(const QJSValue& clock);
    int recordCount() const { return recordCount_; }
    int runsInThreeDays() const { return runsInThreeDays_; }
    QString runsSummary() const { return runsSummary_; }
    int revision() const { return revision_; }

    // The clock's time now, in ms.
    Q_INVOKABLE double currentTimeMs() const { return static_cast<double>(now()); }

signals:
    void feedChanged();
    void recordsChanged();
    void pairingsChanged();
    void clockChanged();
    void recordCountChanged();
    void runsInThreeDaysChanged();
    void runsSummaryChanged();
    void rowsRebuilt();

public:
    // What a run's row shows of its record.
    struct Record {
        QString pairingId;
        std::int64_t startedAtMs = 0;
        std::int64_t durationMs = 0;
        std::int64_t filesTransferred = 0;
        std::int64_t filesDeleted = 0;
        std::string status;
        // What an attention record's run would have deleted (it deleted
        // nothing), when its record says so.
        std::optional<GuardedDeletes> wouldDelete;

        bool operator==(const Record&) const = default;
    };

    // A band by its date (Julian day); a run by its pairing, its start and
    // its place among the runs of that pairing with the same start.
    struct Key {
        bool band = false;
        QString pairingId;
        std::int64_t at = 0;
        int occurrence = 0;

        bool operator==(const Key&) const = default;
    };

    struct Row {
        Key key;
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
        // The local date (Julian day) and the record a run's texts were made
        // from.
        std::int64_t day = 0;
        Record record;

        // The same texts (the record aside).
        bool showsAs(const Row& other) const;
    };

private:
    void rebuild() override;
    // Recomputes the rows; with `keepTexts`, a run whose record is unchanged
    // keeps the texts it has (only the records changed since).
    void refresh(bool keepTexts);
    void takeFeed();
    void takePairings();
    // The rows for the records, and for each the index of the row shown now
    // under the same key (or -1) and whether it is that row itself, moved
    // out of rows_ unchanged.
    std::vector<Row> buildRows(std::int64_t nowMs, bool keepTexts,
                               std::vector<std::ptrdiff_t>& shownAt, std::vector<bool>& asShown);
    Row runRow(Key key, std::int64_t day, const Record& record,
               const AppLocalizations& texts) const;
    void applyRows(std::vector<Row> rows, const std::vector<std::ptrdiff_t>& shownAt,
                   const std::vector<bool>& asShown);
    int countRunsInThreeDays(std::int64_t nowMs) const;
    qint64 now() const;

    QPointer<ActivitySingleton> feed_;
    QMetaObject::Connection feedConnection_;
    QVariantList recordList_;
    std::vector<Record> records_;
    // The feed's pairing ids as texts.
    std::unordered_map<std::string, QString> idTexts_;
    QPointer<PairingsSingleton> pairings_;
    QMetaObject::Connection pairingsConnection_;
    QHash<QString, QString> names_;
    QJSValue clock_;
    std::vector<Row> rows_;
    // Day headings by Julian day, for the day `headingsToday_` and the
    // catalogue's language at the time.
    QHash<std::int64_t, QString> headings_;
    std::int64_t headingsToday_ = 0;
    int recordCount_ = 0;
    int runsInThreeDays_ = 0;
    QString runsSummary_;
    int revision_ = 0;
};

size_t qHash(const ActivityViewModel::Key& key, size_t seed = 0) noexcept;

}  // namespace wendlemark
