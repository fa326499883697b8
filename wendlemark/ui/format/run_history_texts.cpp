/*
 * Builds the texts of a run history from a SyncReport and reads such a report out of a loose map.
 * runDetail joins the counts with the first note and the first failure, sending the note through
 * localizedNote. In the other direction, syncReportFromMap takes each number through
 * wholeFieldOrZero and wholeOrZero, so odd input ends as a bounded integer. The catalogue is an
 * argument throughout, which leaves the choice of language to the caller.
 */
#include "ui/format/run_history_texts.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <cmath>

#include "l10n/localized_sync_error.h"
#include "services/sync/attention_note.h"
#include "ui/format/durations.h"
#include "ui/format/plan_sheet_texts.h"
#include "ui/format/sizes.h"
#include "ui/format/status_labels.h"
#include "ui/format/times.h"

namespace wendlemark {

QString localizedNote(const AppLocalizations& catalogue, const QString& note) {
    // Has to be asked before the fallback below, which returns a note unchanged when the pattern
    // does not match.
    if (const auto deletes = parseAttentionNote(note.toStdString()))
        return deleteHeadline(catalogue, *deletes);
    // The group captures the digits alone: "resolved 1 conflict" and "resolved 12 conflicts" give
    // 1 and 12, and the catalogue words the message anew.
    static const QRegularExpression pattern(QStringLiteral("^resolved (\\d+) conflicts?$"));
    const QRegularExpressionMatch match = pattern.match(note);
    if (!match.hasMatch())
        return note;
    bool fits = false;
    // The pattern allows any number of digits, so twenty nines match but do not fit; fits is then
    // false and the note stays as stored.
    const qlonglong count = match.captured(1).toLongLong(&fits);
    // A count too large for an integer cannot have come from a resolution.
    return fits ? catalogue.resolvedConflictsNote(count) : note;
}

QString runDetail(const AppLocalizations& catalogue, const SyncReport& report) {
    // The transfer count is there even when it is 0, so the text is never built from an empty
    // list.
    QStringList parts{catalogue.transferredCount(report.filesTransferred)};
    if (report.status != SyncStatus::attention)
        parts << catalogue.deletedCount(report.filesDeleted);
    if (!report.notes.empty())
        parts << localizedNote(catalogue, QString::fromStdString(report.notes.front()));
    // Independent of the status: a partial run with failures also shows its first message.
    if (!report.failures.empty())
        parts << localizedSyncError(catalogue,
                                    QString::fromStdString(report.failures.front().message));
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
    // syncStatusFromName may give no value, and ok then stands in for it.
    report.status = syncStatusFromName(map.value(QStringLiteral("status")).toString().toStdString())
                        .value_or(SyncStatus::ok);
    // An entry that is not a map converts to an empty one and still adds a failure, with empty
    // path and message.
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

// Fractions are cut toward zero, so 12.9 gives 12; infinities end at the limits of 2^53 on either
// side.
std::int64_t wholeOrZero(double value) {
    constexpr double kLimit = 9007199254740992.0;  // 2^53
    // NaN has to leave here, since clamp would return it and its conversion to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<std::int64_t>(std::clamp(value, -kLimit, kLimit));
}

std::int64_t wholeFieldOrZero(const QVariantMap& map, const char* name) {
    // A missing key or a text that is no number converts to 0.0, so callers cannot tell it from a
    // stored 0.
    return wholeOrZero(map.value(QLatin1String(name)).toDouble());
}

}  // namespace wendlemark
