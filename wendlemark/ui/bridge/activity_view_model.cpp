/*
 * Turns run records into a flat list of day bands and runs, and brings the list already on show
 * into line with it. Each setter ends in rebuild(): buildRows() computes the complete target list
 * without touching the model, then applyRows() finds the removals, updates and insertions that
 * lead there. The two are tied together by Row::key, which has to stay the same for the same run
 * or day from one rebuild to the next, or rows would be replaced instead of kept.
 */
#include "ui/bridge/activity_view_model.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include "state/l10n_cell.h"
#include "ui/format/activity_days.h"
#include "ui/format/durations.h"

namespace wendlemark {

ActivityViewModel::ActivityViewModel(QObject* parent) : CatalogueListModel(parent) {}

int ActivityViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ActivityViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case BandRole:
            return r.band;
        case HeadingRole:
            return r.heading;
        case TimeRole:
            return r.time;
        case NameRole:
            return r.name;
        case StatusLabelRole:
            return r.statusLabel;
        case StatusRoleRole:
            return r.statusRole;
        case OkRole:
            return r.ok;
        case CountsRole:
            return r.counts;
        case TookRole:
            return r.took;
        case DetailRole:
            return r.detail;
        default:
            return {};
    }
}

QHash<int, QByteArray> ActivityViewModel::roleNames() const {
    return {{BandRole, "band"},    {HeadingRole, "heading"},         {TimeRole, "time"},
            {NameRole, "name"},    {StatusLabelRole, "statusLabel"}, {StatusRoleRole, "statusRole"},
            {OkRole, "ok"},        {CountsRole, "counts"},           {TookRole, "took"},
            {DetailRole, "detail"}};
}

void ActivityViewModel::setRecords(const QVariantList& records) {
    records_ = records;
    emit recordsChanged();
    rebuild();
}

void ActivityViewModel::setPairings(const QVariantList& pairings) {
    pairings_ = pairings;
    emit pairingsChanged();
    rebuild();
}

void ActivityViewModel::setClock(const QJSValue& clock) {
    clock_ = clock;
    emit clockChanged();
    rebuild();
}

// The clock function is asked anew at each call. When it throws or returns something that is not a
// number, the system clock is used, as it is when none is set.
qint64 ActivityViewModel::now() const {
    if (clock_.isCallable()) {
        const QJSValue value = clock_.call();
        if (value.isNumber())
            return static_cast<qint64>(value.toNumber());
    }
    return QDateTime::currentMSecsSinceEpoch();
}

void ActivityViewModel::rebuild() {
    // The revision goes up only after the rows are in place, so whoever waits on rowsRebuilt finds
    // the new list and the new count together.
    applyRows(buildRows());
    ++revision_;
    emit rowsRebuilt();
}

std::vector<ActivityViewModel::Row> ActivityViewModel::buildRows() const {
    std::vector<Row> rows;
    // An empty result makes applyRows() remove whatever is on show.
    if (cell() == nullptr)
        return rows;
    const AppLocalizations& texts = cell()->catalogue();

    QHash<QString, QString> names;
    for (const QVariant& p : pairings_) {
        const QVariantMap pairing = p.toMap();
        names.insert(pairing.value(QStringLiteral("id")).toString(),
                     pairing.value(QStringLiteral("name")).toString());
    }

    // These three vectors run parallel to records_: index i means the same record in each, and the
    // groups below refer to records by that index.
    std::vector<std::int64_t> starts;
    std::vector<QVariantMap> reports;
    std::vector<QString> ids;
    starts.reserve(static_cast<std::size_t>(records_.size()));
    for (const QVariant& r : records_) {
        const QVariantMap record = r.toMap();
        reports.push_back(record.value(QStringLiteral("report")).toMap());
        ids.push_back(record.value(QStringLiteral("pairingId")).toString());
        starts.push_back(static_cast<std::int64_t>(
            reports.back().value(QStringLiteral("startedAtMs")).toDouble()));
    }

    // Counts how often a pairing and start time have come up, to tell otherwise equal runs apart.
    QHash<QString, int> seen;
    for (const DayGroup& group : groupActivityByDay(starts, now(), texts)) {
        Row band;
        band.band = true;
        // The key holds the date and not the heading, so a band whose heading changes as days pass
        // is updated in place.
        band.key = QStringLiteral("band|") + group.date.toString(Qt::ISODate);
        band.heading = group.heading;
        rows.push_back(std::move(band));
        for (const std::size_t i : group.rows) {
            const QVariantMap& report = reports[i];
            const QString status = report.value(QStringLiteral("status")).toString();
            SyncReport counts;
            counts.filesTransferred = static_cast<std::int64_t>(
                report.value(QStringLiteral("filesTransferred")).toDouble());
            counts.filesDeleted =
                static_cast<std::int64_t>(report.value(QStringLiteral("filesDeleted")).toDouble());
            counts.durationMs =
                static_cast<std::int64_t>(report.value(QStringLiteral("durationMs")).toDouble());

            Row run;
            const QString base = ids[i] + QLatin1Char('|') + QString::number(starts[i]);
            // Two records of pairing "p1" that both start at 1000 get the keys "p1|1000|0" and
            // "p1|1000|1".
            run.key = base + QLatin1Char('|') + QString::number(seen[base]++);
            run.time = clockText(starts[i]);
            const auto name = names.constFind(ids[i]);
            // A run whose pairing is no longer in the list shows the pairing's id instead of a
            // name.
            run.name = name != names.constEnd() ? *name : ids[i];
            const QByteArray statusName = status.toUtf8();
            run.statusLabel = activityStatusLabel(statusName.toStdString(), texts);
            run.statusRole = activityStatusRole(statusName.toStdString());
            run.ok = status == u"ok";
            run.counts = activityCounts(counts.filesTransferred, counts.filesDeleted, texts);
            run.took = counts.durationMs != 0 ? secondsText(counts.durationMs) : QString();
            run.detail = activityDetail(counts, texts);
            rows.push_back(std::move(run));
        }
    }
    return rows;
}

// Works in three passes: remove what is gone, check that the survivors keep their order, then walk
// the target list to update and insert. Each change is announced at the index it has at that
// moment, so the passes cannot be swapped.
void ActivityViewModel::applyRows(std::vector<Row> rows) {
    QSet<QString> wanted;
    for (const Row& r : rows)
        wanted.insert(r.key);

    // Rows that are gone, removed from the end in runs.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0;) {
        if (wanted.contains(rows_[static_cast<std::size_t>(i)].key)) {
            --i;
            continue;
        }
        // Neighbouring rows go in one removal. With rows a, x, y, b and only a and b wanted, i
        // stops at 2, first moves back to 1, rows 1 to 2 are removed and the search goes on at 0.
        // Going backwards keeps the indexes still to be visited valid.
        int first = i;
        while (first > 0 && !wanted.contains(rows_[static_cast<std::size_t>(first - 1)].key))
            --first;
        beginRemoveRows(QModelIndex(), first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // What is left is in the new order unless the order of time changed
    // (which only a rewritten history does): then start over.
    QSet<QString> kept;
    for (const Row& r : rows_)
        kept.insert(r.key);
    std::size_t j = 0;
    // Skips the new rows and compares the rest with rows_ one by one; j is the next survivor
    // expected.
    for (const Row& r : rows) {
        if (!kept.contains(r.key))
            continue;
        if (j >= rows_.size() || rows_[j].key != r.key) {
            beginResetModel();
            // Moving rows away ends the use of r and of the loop's range, hence the return right
            // after the reset.
            rows_ = std::move(rows);
            endResetModel();
            return;
        }
        ++j;
    }

    // Before step i, the first i rows already match the target. The survivors' order was checked
    // above, so a differing key at i can only mean a new row, which is inserted there and pushes
    // the survivors down.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int at = static_cast<int>(i);
        if (i < rows_.size() && rows_[i].key == rows[i].key) {
            // Same key but other content, such as a renamed pairing or another language: the row
            // stays and only its data is announced as changed.
            if (!(rows_[i] == rows[i])) {
                rows_[i] = std::move(rows[i]);
                emit dataChanged(index(at), index(at));
            }
            continue;
        }
        beginInsertRows(QModelIndex(), at, at);
        rows_.insert(rows_.begin() + at, std::move(rows[i]));
        endInsertRows();
    }
}

}  // namespace wendlemark
