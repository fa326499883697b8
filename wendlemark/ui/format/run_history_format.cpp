#include "ui/format/run_history_format.h"

#include <QtQml/qqml.h>

#include <QDateTime>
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
#include "ui/format/plan_sheet_format.h"

namespace wendlemark {

namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = kKiB * 1024;
constexpr std::int64_t kGiB = kMiB * 1024;

// value / divisor with `digits` decimals, ties away from zero, in integers:
// printf would round the binary double and send 1.25 to 1.2.
QString fixedPoint(std::int64_t value, std::int64_t divisor, int digits) {
    std::int64_t scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    const std::int64_t whole = value / divisor;
    const std::int64_t rest = value % divisor;  // rest * scale * 2 stays far below 2^63
    const std::int64_t units = whole * scale + (2 * rest * scale + divisor) / (2 * divisor);
    QString text = QString::number(units / scale);
    if (digits > 0)
        text += u'.' + QString::number(units % scale).rightJustified(digits, u'0');
    return text;
}

QDateTime localTime(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

QString statusRoleOf(SyncStatus status) {
    switch (status) {
        case SyncStatus::ok:
            return QStringLiteral("ink");
        case SyncStatus::failed:
            return QStringLiteral("danger");
        case SyncStatus::partial:
        case SyncStatus::attention:
            return QStringLiteral("warning");
    }
    return QStringLiteral("ink");
}

}  // namespace

QString fmtBytes(std::int64_t bytes) {
    if (bytes < kKiB)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < kMiB)
        return fixedPoint(bytes, kKiB, 1) + QStringLiteral(" KB");
    if (bytes < kGiB)
        return fixedPoint(bytes, kMiB, 1) + QStringLiteral(" MB");
    return fixedPoint(bytes, kGiB, 2) + QStringLiteral(" GB");
}

QString hhmm(std::int64_t ms) {
    return localTime(ms).toString(QStringLiteral("HH:mm"));
}

QString stamp(std::int64_t ms) {
    return localTime(ms).toString(QStringLiteral("MM-dd HH:mm"));
}

QString tookText(std::int64_t durationMs) {
    if (durationMs == 0)
        return {};
    const bool negative = durationMs < 0;
    const QString text = fixedPoint(negative ? -durationMs : durationMs, 1000, 1);
    return (negative ? QStringLiteral("-") : QString()) + text + QStringLiteral(" s");
}

QString statusLabel(const AppLocalizations& catalogue, SyncStatus status) {
    switch (status) {
        case SyncStatus::ok:
            return catalogue.completedStatus();
        case SyncStatus::partial:
            return catalogue.partialStatus();
        case SyncStatus::attention:
            return catalogue.needsAttentionStatus();
        case SyncStatus::failed:
            return catalogue.failedStatus();
    }
    return catalogue.completedStatus();
}

QString localizedNote(const AppLocalizations& catalogue, const QString& note) {
    if (const auto deletes = parseAttentionNote(note.toStdString()))
        return deleteHeadline(catalogue, *deletes);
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
    report.status = syncStatusFromName(map.value(QStringLiteral("status")).toString().toStdString())
                        .value_or(SyncStatus::ok);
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
    if (std::isnan(value))
        return 0;
    return static_cast<std::int64_t>(std::clamp(value, -kLimit, kLimit));
}

std::int64_t wholeFieldOrZero(const QVariantMap& map, const char* name) {
    return wholeOrZero(map.value(QLatin1String(name)).toDouble());
}

AppLocalizations engineCatalogue(QQmlEngine* engine) {
    // The module's types are registered when an engine first imports it.
    static int typeId = -1;
    if (typeId < 0)
        typeId = qmlTypeId("Wendlemark.L10n", 1, 0, "L10n");
    if (engine != nullptr && typeId >= 0) {
        if (auto* cell = engine->singletonInstance<L10nCell*>(typeId))
            return cell->catalogue();
    }
    return AppLocalizationsEn();
}

RunHistoryFormat::RunHistoryFormat(QQmlEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine) {}

RunHistoryFormat* RunHistoryFormat::create(QQmlEngine* engine, QJSEngine*) {
    return new RunHistoryFormat(engine);
}

QString RunHistoryFormat::fmtBytes(double bytes) const {
    return wendlemark::fmtBytes(wholeOrZero(bytes));
}

QString RunHistoryFormat::stamp(double ms) const {
    return wendlemark::stamp(wholeOrZero(ms));
}

QString RunHistoryFormat::hhmm(double ms) const {
    return wendlemark::hhmm(wholeOrZero(ms));
}

QString RunHistoryFormat::took(const SyncReportValue& report) const {
    return tookText(report.report().durationMs);
}

QString RunHistoryFormat::statusLabel(const SyncReportValue& report) const {
    return wendlemark::statusLabel(engineCatalogue(engine_), report.report().status);
}

QString RunHistoryFormat::statusRole(const SyncReportValue& report) const {
    return statusRoleOf(report.report().status);
}

QString RunHistoryFormat::runDetail(const SyncReportValue& report) const {
    return wendlemark::runDetail(engineCatalogue(engine_), report.report());
}

QString RunHistoryFormat::localizedNote(const QString& note) const {
    return wendlemark::localizedNote(engineCatalogue(engine_), note);
}

}  // namespace wendlemark
