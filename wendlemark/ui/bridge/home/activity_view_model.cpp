/*
 * Turns recent-run records and pairing names into one flat list of day bands and runs, and updates
 * the shown rows in place. Records arrive through takeFeed or setRecords, names through
 * takePairings, and each path ends in refresh. There buildRows makes the new rows and applyRows
 * turns the differences into model signals; the counts and the summary follow. buildRows moves
 * unchanged rows out of rows_, so applyRows has to come next, with the same shownAt and asShown,
 * before anything reads rows_ again.
 */
#include "ui/bridge/home/activity_view_model.h"

#include <QDateTime>
#include <algorithm>

#include "state/l10n_cell.h"
#include "ui/bridge/home/activity_singleton.h"
#include "ui/format/activity_days.h"
#include "ui/format/durations.h"
#include "ui/format/run_history_texts.h"
#include "ui/format/status_labels.h"
#include "ui/format/times.h"

namespace wendlemark {

ActivityViewModel::ActivityViewModel(QObject* parent) : CatalogueListModel(parent) {}

// A flat list: a valid parent has no children, which keeps views from looking for a tree below a
// row.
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

QObject* ActivityViewModel::feed() const {
    return feed_.data();
}

// An object of another type casts to null and counts as no feed. The old connection is cut before
// the new one is made, so a replaced feed no longer triggers takeFeed.
void ActivityViewModel::setFeed(QObject* feed) {
    auto* activity = qobject_cast<ActivitySingleton*>(feed);
    if (activity == feed_.data())
        return;
    disconnect(feedConnection_);
    feed_ = activity;
    if (activity != nullptr)
        feedConnection_ = connect(activity, &ActivitySingleton::recentChanged, this,
                                  &ActivityViewModel::takeFeed);
    emit feedChanged();
    if (activity != nullptr) {
        takeFeed();
    } else {
        // Without a feed the list last given to setRecords comes back into use. This works because
        // feed_ is already null here; with a feed set, setRecords would return before loading
        // anything. It also announces recordsChanged once more.
        setRecords(recordList_);
    }
}

void ActivityViewModel::takeFeed() {
    if (feed_ == nullptr)
        return;
    const std::vector<PairingReport>& reports = feed_->recentReports();
    // Pairing ids are converted once and then taken from the ones seen.
    if (idTexts_.size() > 1024)
        idTexts_.clear();
    // Resizing keeps the old elements and their storage, so the loop has to assign each field of
    // Record. A field added there but not here would keep the value of whichever run stood at that
    // index before.
    records_.resize(reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const PairingReport& from = reports[i];
        Record& to = records_[i];
        auto id = idTexts_.find(from.pairingId);
        if (id == idTexts_.end())
            id = idTexts_.emplace(from.pairingId, QString::fromStdString(from.pairingId)).first;
        to.pairingId = id->second;
        to.startedAtMs = from.report.startedAtMs;
        to.durationMs = from.report.durationMs;
        to.filesTransferred = from.report.filesTransferred;
        to.filesDeleted = from.report.filesDeleted;
        to.status = toName(from.report.status);
        to.wouldDelete = wouldDeleteOf(from.report);
    }
    // Names and language are untouched by a new set of records, so runs with an equal record may
    // keep their texts.
    refresh(true);
}

// The list is stored and announced even while a feed is set, but it becomes rows only without one.
// A later setFeed(nullptr) reads it from recordList_.
void ActivityViewModel::setRecords(const QVariantList& records) {
    recordList_ = records;
    emit recordsChanged();
    if (feed_ != nullptr)
        return;
    records_.clear();
    records_.reserve(static_cast<std::size_t>(records.size()));
    for (const QVariant& r : records) {
        const QVariantMap record = r.toMap();
        const QVariantMap report = record.value(QStringLiteral("report")).toMap();
        // Numbers pass through double, as QML hands them over: a missing or non-numeric entry
        // becomes 0 and a fraction is cut off.
        const auto whole = [&report](const char* name) {
            return static_cast<std::int64_t>(report.value(QLatin1String(name)).toDouble());
        };
        records_.push_back(Record{record.value(QStringLiteral("pairingId")).toString(),
                                  whole("startedAtMs"), whole("durationMs"),
                                  whole("filesTransferred"), whole("filesDeleted"),
                                  report.value(QStringLiteral("status")).toString().toStdString(),
                                  wouldDeleteOf(syncReportFromMap(report))});
    }
    refresh(true);
}

void ActivityViewModel::setPairings(PairingsSingleton* pairings) {
    if (pairings == pairings_.data())
        return;
    disconnect(pairingsConnection_);
    pairings_ = pairings;
    if (pairings != nullptr)
        pairingsConnection_ = connect(pairings, &PairingsSingleton::listChanged, this,
                                      &ActivityViewModel::takePairings);
    emit pairingsChanged();
    takePairings();
}

// Rebuilds the id-to-name table from nothing, so deleted pairings disappear from it; with no
// pairings object it stays empty and runs show their ids. The refresh must not keep texts: a name
// is part of a row but not of its Record, so comparing records would miss a renamed pairing.
void ActivityViewModel::takePairings() {
    names_.clear();
    if (pairings_ != nullptr) {
        for (const Pairing& pairing : pairings_->records())
            names_.insert(QString::fromStdString(pairing.id), QString::fromStdString(pairing.name));
    }
    refresh(false);
}

// Run texts don't depend on the current time, so they can be kept. Day headings and the three-day
// count do, and refresh takes both anew.
void ActivityViewModel::setClock(const QJSValue& clock) {
    clock_ = clock;
    emit clockChanged();
    refresh(true);
}

// Anything but a number from the clock function, such as undefined or an error object, falls back
// to the system clock.
qint64 ActivityViewModel::now() const {
    if (clock_.isCallable()) {
        const QJSValue value = clock_.call();
        if (value.isNumber())
            return static_cast<qint64>(value.toNumber());
    }
    return QDateTime::currentMSecsSinceEpoch();
}

void ActivityViewModel::rebuild() {
    // The catalogue or its language changed: every text anew.
    refresh(false);
}

// Takes the time once, so that headings and count agree on the same moment. The new counts are
// stored before their own signals go out, and rowsRebuilt comes last, when rows, counts and
// summary all match. Row signals are sent earlier, from within applyRows, while recordCount_ and
// runsInThreeDays_ still hold the previous values.
void ActivityViewModel::refresh(bool keepTexts) {
    const int recordsBefore = recordCount_;
    const int runsBefore = runsInThreeDays_;
    const std::int64_t nowMs = now();
    std::vector<std::ptrdiff_t> shownAt;
    std::vector<bool> asShown;
    std::vector<Row> rows = buildRows(nowMs, keepTexts, shownAt, asShown);
    applyRows(std::move(rows), shownAt, asShown);
    recordCount_ = static_cast<int>(records_.size());
    runsInThreeDays_ = countRunsInThreeDays(nowMs);
    ++revision_;
    if (recordCount_ != recordsBefore)
        emit recordCountChanged();
    if (runsInThreeDays_ != runsBefore)
        emit runsInThreeDaysChanged();
    // The summary depends on the language and the count alone. It is made when texts may not be
    // kept, when the count moved, or when there is none yet, and announced only if the words
    // differ.
    if (cell() != nullptr &&
        (!keepTexts || runsInThreeDays_ != runsBefore || runsSummary_.isEmpty())) {
        const AppLocalizations& texts = cell()->catalogue();
        QString summary = texts.runsInThreeDays(runsInThreeDays_, texts.mostRecentFirst());
        if (summary != runsSummary_) {
            runsSummary_ = std::move(summary);
            emit runsSummaryChanged();
        }
    }
    emit rowsRebuilt();
}

// Relies on records being newest first, so that back() is the oldest. With starts 1, 50 and 80
// hours ago the last lies outside the window and the count is 2; with just 1 and 50 hours ago the
// size, also 2, is returned. A start exactly 72 hours ago still counts.
int ActivityViewModel::countRunsInThreeDays(std::int64_t nowMs) const {
    if (feed_ != nullptr)
        return static_cast<int>(feed_->runsInThreeDays());
    const std::int64_t since = nowMs - std::int64_t{72} * 3600 * 1000;
    if (!records_.empty() && records_.back().startedAtMs < since)
        return static_cast<int>(
            std::count_if(records_.begin(), records_.end(),
                          [since](const Record& record) { return record.startedAtMs >= since; }));
    return static_cast<int>(records_.size());
}

// Decides whether dataChanged is needed. It leaves out day and record, so a changed record that
// reads the same causes no signal. A new field that data() hands out must be compared here too, or
// views would miss its changes.
bool ActivityViewModel::Row::showsAs(const Row& other) const {
    return key == other.key && band == other.band && heading == other.heading &&
           time == other.time && name == other.name && statusLabel == other.statusLabel &&
           statusRole == other.statusRole && ok == other.ok && counts == other.counts &&
           took == other.took && detail == other.detail;
}

// Hashes the same four fields that Key's operator== compares; equal keys must hash equally or the
// lookup of shown rows fails.
size_t qHash(const ActivityViewModel::Key& key, size_t seed) noexcept {
    return qHashMulti(seed, key.band, key.pairingId, key.at, key.occurrence);
}

// Makes all texts of one run from its record, the names and the catalogue. It must not depend on
// the current time, because refresh(true) keeps these texts however much later it runs.
ActivityViewModel::Row ActivityViewModel::runRow(Key key, std::int64_t day, const Record& record,
                                                 const AppLocalizations& texts) const {
    SyncReport counts;
    counts.filesTransferred = record.filesTransferred;
    counts.filesDeleted = record.filesDeleted;
    counts.durationMs = record.durationMs;
    const bool attention = record.status == toName(SyncStatus::attention);

    Row run;
    run.key = std::move(key);
    run.time = clockText(record.startedAtMs);
    const auto name = names_.constFind(record.pairingId);
    // A run whose pairing is no longer stored, or whose names have not arrived, shows the pairing
    // id.
    run.name = name != names_.constEnd() ? *name : record.pairingId;
    run.statusLabel = activityStatusLabel(record.status, texts);
    run.statusRole = activityStatusRole(record.status);
    run.ok = record.status == "ok";
    // An attention run deleted nothing, so its text is made from the deletes that were held back
    // instead of filesDeleted.
    run.counts = attention ? attentionCounts(counts.filesTransferred, record.wouldDelete, texts)
                           : activityCounts(counts.filesTransferred, counts.filesDeleted, texts);
    // A duration of 0 leaves this empty, and detail then consists of the counts alone, without a
    // dangling separator.
    run.took = counts.durationMs != 0 ? secondsText(counts.durationMs) : QString();
    run.detail = counts.durationMs > 0 ? run.counts + QStringLiteral(" · ") + run.took : run.counts;
    run.day = day;
    run.record = record;
    return run;
}

// Works in two passes. The first finds each record's key, shown row and day while rows_ is still
// whole; the second moves unchanged rows out of rows_. They can't be merged, since the first still
// compares with records the second takes away. shownAt and asShown run parallel to the returned
// rows.
std::vector<ActivityViewModel::Row> ActivityViewModel::buildRows(
    std::int64_t nowMs, bool keepTexts, std::vector<std::ptrdiff_t>& shownAt,
    std::vector<bool>& asShown) {
    std::vector<Row> rows;
    // Without a catalogue no text can be made. The empty result, with empty index lists, makes
    // applyRows remove whatever is shown.
    if (cell() == nullptr)
        return rows;
    const AppLocalizations& texts = cell()->catalogue();
    const QDate today = localDateOf(nowMs);
    // Headings are worded relative to today and in one language, so a new day or a request for new
    // texts empties the cache.
    if (!keepTexts || today.toJulianDay() != headingsToday_) {
        headings_.clear();
        headingsToday_ = today.toJulianDay();
    }

    // The rows shown now, by key.
    QHash<Key, std::size_t> shown;
    shown.reserve(static_cast<qsizetype>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i)
        shown.insert(rows_[i].key, i);
    // The table holds its own copies of the keys, so lookups still work in the second pass, after
    // rows have been moved out.
    const auto shownIndex = [&shown](const Key& key) -> std::ptrdiff_t {
        const auto it = shown.constFind(key);
        return it == shown.constEnd() ? -1 : static_cast<std::ptrdiff_t>(*it);
    };

    // Each record's key, its row shown now and its local date: a run shown
    // from the same record keeps the date it had.
    struct Run {
        Key key;
        std::ptrdiff_t shown = -1;
        std::int64_t day = 0;
    };
    std::vector<Run> runs(records_.size());
    // The days in the order they first occur, each with its records.
    std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> days;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Record& record = records_[i];
        Run& run = runs[i];
        // Runs of a pairing with the same start are told apart by their
        // place in the list.
        run.key = Key{false, record.pairingId, record.startedAtMs, 0};
        // Three records with the same pairing and start get occurrences 0, 1 and 2 from the top.
        // This keeps keys unique, so no two new rows claim the same shown row and none is moved
        // out twice.
        for (std::size_t j = 0; j < i; ++j) {
            if (records_[j].startedAtMs == record.startedAtMs &&
                records_[j].pairingId == record.pairingId)
                ++run.key.occurrence;
        }
        run.shown = shownIndex(run.key);
        // Independent of keepTexts: after a language change the texts are made anew, but the date
        // of an unchanged record is still reused.
        const bool sameRecord =
            run.shown >= 0 && rows_[static_cast<std::size_t>(run.shown)].record == record;
        run.day = sameRecord ? rows_[static_cast<std::size_t>(run.shown)].day
                             : localDateOf(record.startedAtMs).toJulianDay();
        // A day that occurs again joins its existing band. Records on days 10, 9, 10 give band 10
        // with records 0 and 2, then band 9 with record 1, five rows in all.
        auto day = std::find_if(days.begin(), days.end(),
                                [&run](const auto& d) { return d.first == run.day; });
        if (day == days.end())
            day = days.insert(days.end(), {run.day, {}});
        day->second.push_back(i);
    }

    rows.reserve(records_.size() + days.size());
    shownAt.clear();
    shownAt.reserve(records_.size() + days.size());
    // One entry per final row: each record lands in exactly one day, and each day adds one band.
    asShown.assign(records_.size() + days.size(), false);
    for (const auto& [day, members] : days) {
        Row band;
        band.band = true;
        band.key.band = true;
        band.key.at = day;
        band.day = day;
        auto heading = headings_.constFind(day);
        if (heading == headings_.constEnd())
            heading =
                headings_.insert(day, activityDayHeading(QDate::fromJulianDay(day), today, texts));
        band.heading = *heading;
        // Bands are built anew each time and never marked as taken over, so applyRows compares
        // their headings and updates one whose wording changed with the date.
        shownAt.push_back(shownIndex(band.key));
        rows.push_back(std::move(band));
        for (const std::size_t i : members) {
            Run& run = runs[i];
            shownAt.push_back(run.shown);
            if (keepTexts && run.shown >= 0) {
                Row& before = rows_[static_cast<std::size_t>(run.shown)];
                if (before.record == records_[i]) {
                    // Taken over whole; applyRows puts it back.
                    asShown[rows.size()] = true;
                    rows.push_back(std::move(before));
                    continue;
                }
            }
            rows.push_back(runRow(std::move(run.key), run.day, records_[i], texts));
        }
    }
    return rows;
}

// Goes from the shown rows to the new ones in four steps: check the order, put moved rows back,
// remove what is gone, then insert and update from the top. For a shown band with runs a and b, a
// new run that pushes b out gives shownAt 0, -1, 1: row 2 is removed, the new run is inserted at
// 1, and a ends at 2.
void ActivityViewModel::applyRows(std::vector<Row> rows, const std::vector<std::ptrdiff_t>& shownAt,
                                  const std::vector<bool>& asShown) {
    std::vector<bool> kept(rows_.size(), false);
    // What stays is in the new order unless the order of time changed
    // (which only a rewritten history does): then start over.
    std::ptrdiff_t last = -1;
    bool inOrder = true;
    for (const std::ptrdiff_t at : shownAt) {
        if (at < 0)
            continue;
        kept[static_cast<std::size_t>(at)] = true;
        // Indices must strictly rise. Otherwise a shown row would have to move, which inserts and
        // removals alone can't express, so the model is reset; rows then already holds the
        // moved-out rows as well.
        inOrder = inOrder && at > last;
        last = at;
    }
    if (!inOrder) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // The rows taken over whole go back to where they stand, before anything
    // is announced.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (asShown[i])
            rows_[static_cast<std::size_t>(shownAt[i])] = std::move(rows[i]);
    }

    // Rows that are gone, removed from the end in runs.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0;) {
        if (kept[static_cast<std::size_t>(i)]) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !kept[static_cast<std::size_t>(first - 1)])
            --first;
        beginRemoveRows(QModelIndex(), first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Before each step the first i rows already equal the new ones, and the kept rows follow in
    // order. So a kept row is found at i, and a new one belongs exactly there.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int at = static_cast<int>(i);
        if (shownAt[i] >= 0) {
            // The next row that stayed: rows_[i] by now.
            if (asShown[i])
                continue;
            const bool changed = !rows_[i].showsAs(rows[i]);
            // Stored even when nothing visible changed: the next buildRows compares against this
            // record and reuses its day.
            rows_[i] = std::move(rows[i]);
            if (changed)
                emit dataChanged(index(at), index(at));
            continue;
        }
        beginInsertRows(QModelIndex(), at, at);
        rows_.insert(rows_.begin() + at, std::move(rows[i]));
        endInsertRows();
    }
}

}  // namespace wendlemark
