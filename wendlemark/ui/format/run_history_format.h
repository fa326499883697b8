// The texts of a pairing's run history (the runs table, the compact rows,
// the collapsed row): pure functions over the stored report, plus the QML
// singleton `RunHistoryFormat` (module Wendlemark.Format) that takes the
// reports as the screens hold them (syncReport values). Its times, sizes,
// durations and status labels are those of times.h, sizes.h, durations.h
// and status_labels.h.
//
// QML bindings read `L10n.revision` beside a call, so that a change of
// language evaluates them again:
//   text: L10n.revision, RunHistoryFormat.runDetail(report)
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>

#include "l10n/app_localizations.h"
#include "model/sync_report.h"
#include "ui/format/sync_report_value.h"

class QQmlEngine;

namespace wendlemark {

// A stored note in the interface language: the resolution's
// "resolved N conflict(s)" (matched whole and case-sensitively) becomes the
// catalogue's message, the note of a run stopped at the delete guard the
// delete confirmation's headline ("This run would delete ..."); any other
// note is shown as stored.
QString localizedNote(const AppLocalizations& catalogue, const QString& note);

// "N transferred · N deleted", then the first note and the first failure's
// message, each localized. A run stopped at the delete guard deleted
// nothing: its record shows no delete count, only what its note says it
// would have deleted.
QString runDetail(const AppLocalizations& catalogue, const SyncReport& report);

// A report of a map with the SyncReport field names, as screens fed by
// hand (the test fixture) write one. Missing or malformed fields read as
// their defaults; never throws.
SyncReport syncReportFromMap(const QVariantMap& map);

// When the report's run ended: its start plus its duration (a record that
// took no time, such as a conflict resolution's, ends when it started).
std::int64_t finishedAtMs(const SyncReport& report);

// A JS number as a whole number for display, never failing: truncated, NaN
// as 0, held to ±2^53 (what a double counts exactly).
std::int64_t wholeOrZero(double value);
// A map's field as wholeOrZero; 0 when missing.
std::int64_t wholeFieldOrZero(const QVariantMap& map, const char* name);

// The catalogue of the L10n singleton of `engine`, English without one.
AppLocalizations engineCatalogue(QQmlEngine* engine);

class RunHistoryFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit RunHistoryFormat(QQmlEngine* engine, QObject* parent = nullptr);

    // The singleton of `engine`, in the language of its L10n.
    static RunHistoryFormat* create(QQmlEngine* engine, QJSEngine* js);

    Q_INVOKABLE QString fmtBytes(double bytes) const;
    Q_INVOKABLE QString stamp(double ms) const;
    // stamp() of when the report's run ended: the runs table's "Finished".
    Q_INVOKABLE QString finished(const wendlemark::SyncReportValue& report) const;
    Q_INVOKABLE QString hhmm(double ms) const;
    Q_INVOKABLE QString took(const wendlemark::SyncReportValue& report) const;
    // The status's label and its palette role: "ink", "danger" or "warning".
    Q_INVOKABLE QString statusLabel(const wendlemark::SyncReportValue& report) const;
    Q_INVOKABLE QString statusRole(const wendlemark::SyncReportValue& report) const;
    Q_INVOKABLE QString runDetail(const wendlemark::SyncReportValue& report) const;
    Q_INVOKABLE QString localizedNote(const QString& note) const;

private:
    QQmlEngine* engine_;
};

}  // namespace wendlemark
