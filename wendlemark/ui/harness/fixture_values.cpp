/*
 * Turns loosely typed QML maps and lists into the typed values that screens read, and builds the
 * made-up sync plans. The converters are free functions without shared state; figures in status
 * and plan maps pass through whole, and an attention status gets its plan from guardedPlan. Bad
 * input mostly ends in a default value, with a warning where a record or an operation kind is
 * refused, so a screen still has something to show.
 */
#include "ui/harness/fixture_values.h"

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QQmlEngine>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/bridge/filters/filter_rule_edits.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/format/run_history_texts.h"
#include "util/errors.h"

namespace wendlemark::fixture_values {

// The kinds are tried in turn and whatever matches none, a missing kind included, falls through to
// idle at the end.
PairingStatusValue pairingStatus(const QVariantMap& status) {
    const QString kind = status.value(QStringLiteral("kind")).toString();
    if (kind == u"syncing") {
        // A path that is missing or null in QML becomes no current path, which is distinct from an
        // empty string.
        const QVariant path = status.value(QStringLiteral("path"));
        return PairingStatusValue(StatusSyncing{
            .done = whole(status, "done"),
            .total = whole(status, "total"),
            .currentPath = path.isValid() && !path.isNull()
                               ? std::optional<std::string>(path.toString().toStdString())
                               : std::nullopt,
            .bytesDone = whole(status, "bytesDone"),
            .bytesTotal = whole(status, "bytesTotal"),
        });
    }
    if (kind == u"attention") {
        const QVariantMap plan = status.value(QStringLiteral("plan")).toMap();
        // Only the two counts are read; the operations are invented. A deleteCount of 12 and a
        // targetFileCount of 40 give 14 operations: two uploads, then 12 remote deletes.
        return PairingStatusValue(
            StatusAttention{guardedPlan(static_cast<int>(whole(plan, "deleteCount")),
                                        static_cast<int>(whole(plan, "targetFileCount")))});
    }
    if (kind == u"error")
        return PairingStatusValue(
            StatusError{status.value(QStringLiteral("message")).toString().toStdString()});
    const QVariant report = status.value(QStringLiteral("report"));
    if (!report.isValid() || report.isNull())
        return PairingStatusValue(StatusIdle{});
    return PairingStatusValue(StatusIdle{syncReportFromMap(report.toMap())});
}

SyncPlanValue syncPlan(const QVariantMap& plan) {
    std::vector<SyncOp> ops;
    for (const QVariant& item : plan.value(QStringLiteral("ops")).toList()) {
        const QVariantMap op = item.toMap();
        const QString kind = op.value(QStringLiteral("kind")).toString();
        const std::optional<OpKind> known = opKindFromName(kind.toStdString());
        if (!known)
            qWarning() << "Unknown operation kind" << kind;
        // An operation of unknown kind is kept as an upload, not dropped, so the plan has as many
        // operations as the list has entries.
        ops.push_back(SyncOp{known.value_or(OpKind::upload),
                             op.value(QStringLiteral("relPath")).toString().toStdString(),
                             whole(op, "sizeBytes"), std::nullopt});
    }
    return SyncPlanValue(SyncPlan(std::move(ops), whole(plan, "targetFileCount")));
}

PairingValue pairing(const QVariantMap& pairing) {
    try {
        return PairingValue(state_maps::pairingFrom(pairing));
    } catch (const std::exception& e) {
        // The exception stops here, so a QML caller gets a default value and the reason shows up
        // only in the log.
        qWarning() << "Not a pairing:" << e.what();
        return {};
    }
}

AccountValue account(const QVariantMap& account) {
    try {
        // The map says nothing of the credentials' state, so it is set to unknown.
        return AccountValue(state_maps::accountFrom(account), CredentialsState::unknown);
    } catch (const std::exception& e) {
        qWarning() << "Not an account:" << e.what();
        return {};
    }
}

ScheduleRuntimeValue scheduleRuntime(double nextRunAtMs, bool watching) {
    // QML numbers are doubles; the cast drops any fraction of a millisecond.
    return ScheduleRuntimeValue(ScheduleRuntime{
        .nextRunAtMs = static_cast<std::int64_t>(nextRunAtMs), .watching = watching});
}

RunHistoryModel* runHistory(const QVariantList& reports) {
    // The records are read before the model is created, so an exception while reading leaves no
    // model without an owner.
    std::vector<SyncReport> records;
    records.reserve(static_cast<std::size_t>(reports.size()));
    for (const QVariant& report : reports)
        records.push_back(syncReportFromMap(report.toMap()));
    auto* model = new RunHistoryModel;
    model->setReports(std::move(records));
    // The model has no parent. With this ownership the QML engine's garbage collector may delete
    // it once no script refers to it, so C++ code must not keep the bare pointer.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

FilterRuleValue filterRule(const QVariantMap& rule) {
    try {
        return FilterRuleValue(filterRuleFromMap(rule));  // throw ArgumentError, FormatError
    } catch (const Error& e) {
        // Only Error is caught here; pairing and account catch every std::exception.
        qWarning("The harness was given a rule it refuses: %s", e.what());
        return {};
    }
}

QVariantList filterRuleMaps(const FilterRulesModel* rules) {
    // A null model, as from an unset QML property, gives an empty list.
    return rules != nullptr ? state_maps::toList(rules->records()) : QVariantList();
}

QVariant conflictRows(const QVariantList& rows) {
    QList<ConflictRowValue> values;
    for (const QVariant& row : rows) {
        // Entries that are already row values pass through unchanged; anything else is read as a
        // map, and an entry that is no map gives a row with id 0 and empty paths.
        if (row.metaType() == QMetaType::fromType<ConflictRowValue>()) {
            values.append(row.value<ConflictRowValue>());
            continue;
        }
        const QVariantMap map = row.toMap();
        values.append(ConflictRowValue(
            {static_cast<std::int64_t>(map.value(QStringLiteral("id")).toDouble()),
             map.value(QStringLiteral("relPath")).toString().toStdString(),
             map.value(QStringLiteral("conflictRelPath")).toString().toStdString()}));
    }
    return QVariant::fromValue(values);
}

SyncOp upload(int n) {
    return SyncOp{OpKind::upload, "Incoming/file-" + std::to_string(n) + ".bin", 1'048'576,
                  std::nullopt};
}

SyncPlan guardedPlan(int deletes, int targetFiles) {
    // The uploads come first, then the deletes, each named by a rising number: 3 deletes give
    // report-2010 to report-2012. The target's file count is passed on as given, without a check
    // against `deletes`.
    std::vector<SyncOp> ops{upload(1), upload(2)};
    for (int i = 0; i < deletes; ++i)
        ops.push_back(SyncOp{OpKind::deleteRemote,
                             "Old reports/report-" + std::to_string(2010 + i) + ".pdf", 0,
                             std::nullopt});
    return SyncPlan(ops, targetFiles);
}

std::int64_t whole(const QVariantMap& map, const char* field) {
    // Read as a double because a QML number may arrive as an int or a double. The cast cuts
    // towards zero, so 2.9 gives 2.
    return static_cast<std::int64_t>(map.value(QLatin1String(field)).toDouble());
}

}  // namespace wendlemark::fixture_values
