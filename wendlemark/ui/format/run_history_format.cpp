/*
 * Words stored run reports and offers the result to QML. The free functions do the work on a
 * SyncReport and a given catalogue; the RunHistoryFormat methods unwrap the QML value, fetch the
 * catalogue through engineCatalogue where words are needed, and pass both on. Numbers from QML or
 * from a map arrive as doubles and go through wholeOrZero first. The singleton holds nothing but
 * the engine pointer, so a language change shows at the next call.
 */
#include "ui/format/run_history_format.h"

#include <QtQml/qqml.h>

#include <QQmlEngine>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations_en.h"
#include "l10n/localized_sync_error.h"
#include "services/sync/attention_note.h"
#include "state/l10n_cell.h"
#include "ui/format/durations.h"
#include "ui/format/plan_sheet_format.h"
#include "ui/format/sizes.h"
#include "ui/format/status_labels.h"
#include "ui/format/times.h"

namespace wendlemark {

QString localizedNote(const AppLocalizations& catalogue, const QString& note) {
    // A delete guard note is recognised first and gets the same headline as the confirmation
    // sheet, so both word it alike.
    if (const auto deletes = parseAttentionNote(note.toStdString()))
        return deleteHeadline(catalogue, *deletes);
    // Compiled once, at the first call that gets this far. The anchors keep a longer note such as
    // "resolved 3 conflicts by hand" as stored.
    static const QRegularExpression pattern(QStringLiteral("^resolved (\\d+) conflicts?$"));
    const QRegularExpressionMatch match = pattern.match(note);
    if (!match.hasMatch())
        return note;
    bool fits = false;
    const qlonglong count = match.captured(1).toLongLong(&fits);
    // A count too large for an integer cannot have come from a resolution.
    return fits ? catalogue.resolvedConflictsNote(count) : note;
}

QString runDetail(const AppLocalizations& catalogue, const SyncReport& report) {
    QStringList parts{catalogue.transferredCount(report.filesTransferred)};
    if (report.status != SyncStatus::attention)
        parts << catalogue.deletedCount(report.filesDeleted);
    if (!report.notes.empty())
        parts << localizedNote(catalogue, QString::fromStdString(report.notes.front()));
    if (!report.failures.empty())
        parts << localizedSyncError(catalogue,
                                    QString::fromStdString(report.failures.front().message));
    // Parts that do not apply are never added, so no separator is left dangling.
    return parts.join(QStringLiteral(" · "));
}

SyncReport syncReportFromMap(const QVariantMap& map) {
    SyncReport report;
    report.pairingId = map.value(QStringLiteral("pairingId")).toString().toStdString();
    report.startedAtMs = wholeFieldOrZero(map, "startedAtMs");
    report.durationMs = wholeFieldOrZero(map, "durationMs");
    report.filesTransferred = wholeFieldOrZero(map, "filesTransferred");
    report.bytesTransferred = wholeFieldOrZero(map, "bytesTransferred");
    report.filesDeleted = wholeFieldOrZero(map, "filesDeleted");
    // A missing or unknown status name reads as ok, not as a failure.
    report.status = syncStatusFromName(map.value(QStringLiteral("status")).toString().toStdString())
                        .value_or(SyncStatus::ok);
    // A missing key gives an invalid QVariant, whose list is empty, so the loop simply does not
    // run.
    for (const QVariant& item : map.value(QStringLiteral("failures")).toList()) {
        const QVariantMap failure = item.toMap();
        report.failures.push_back(
            {failure.value(QStringLiteral("relPath")).toString().toStdString(),
             failure.value(QStringLiteral("message")).toString().toStdString()});
    }
    for (const QVariant& item : map.value(QStringLiteral("notes")).toList())
        report.notes.push_back(item.toString().toStdString());
    return report;
}

std::int64_t wholeOrZero(double value) {
    constexpr double kLimit = 9007199254740992.0;  // 2^53
    // Must come before the clamp: comparisons with NaN are false, so clamp would hand it on, and
    // converting NaN to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // Clamped while still a double, because converting one outside the integer's range is
    // undefined. 1e300 becomes 2^53 and -2.7 becomes -2.
    return static_cast<std::int64_t>(std::clamp(value, -kLimit, kLimit));
}

std::int64_t wholeFieldOrZero(const QVariantMap& map, const char* name) {
    return wholeOrZero(map.value(QLatin1String(name)).toDouble());
}

AppLocalizations engineCatalogue(QQmlEngine* engine) {
    // The module's types are registered when an engine first imports it.
    static int typeId = -1;
    // The id stays negative until the type is registered, so an early call looks again next time,
    // and a found id is kept for later calls.
    if (typeId < 0)
        typeId = qmlTypeId("Wendlemark.L10n", 1, 0, "L10n");
    if (engine != nullptr && typeId >= 0) {
        // Without an instance of the expected type, control falls through to the English
        // catalogue.
        if (auto* cell = engine->singletonInstance<L10nCell*>(typeId))
            return cell->catalogue();
    }
    return AppLocalizationsEn();
}

// The engine is borrowed, not owned, and may be null, as engineCatalogue checks it.
RunHistoryFormat::RunHistoryFormat(QQmlEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine) {}

std::int64_t finishedAtMs(const SyncReport& report) {
    // A negative duration counts as zero, so a run is never shown as ending before it started.
    return report.startedAtMs + std::max<std::int64_t>(report.durationMs, 0);
}

RunHistoryFormat* RunHistoryFormat::create(QQmlEngine* engine, QJSEngine*) {
    // No parent is set: the QML engine takes ownership of what a singleton's create returns.
    return new RunHistoryFormat(engine);
}

QString RunHistoryFormat::fmtBytes(double bytes) const {
    return roundedByteSize(wholeOrZero(bytes));
}

QString RunHistoryFormat::stamp(double ms) const {
    // The qualification is essential: a bare stamp would find this method again, convert the
    // integer back to double and recurse without end.
    return wendlemark::stamp(wholeOrZero(ms));
}

QString RunHistoryFormat::finished(const SyncReportValue& report) const {
    return wendlemark::stamp(finishedAtMs(report.report()));
}

QString RunHistoryFormat::hhmm(double ms) const {
    return clockText(wholeOrZero(ms));
}

QString RunHistoryFormat::took(const SyncReportValue& report) const {
    // Passes the duration as stored, without the lower bound that finishedAtMs applies.
    return tookText(report.report().durationMs);
}

QString RunHistoryFormat::statusLabel(const SyncReportValue& report) const {
    return wendlemark::statusLabel(engineCatalogue(engine_), report.report().status);
}

QString RunHistoryFormat::statusRole(const SyncReportValue& report) const {
    return runStatusRole(report.report().status);
}

QString RunHistoryFormat::runDetail(const SyncReportValue& report) const {
    // The member hides the free function of the same name, so the call has to name the namespace.
    return wendlemark::runDetail(engineCatalogue(engine_), report.report());
}

QString RunHistoryFormat::localizedNote(const QString& note) const {
    return wendlemark::localizedNote(engineCatalogue(engine_), note);
}

}  // namespace wendlemark
