// The values the fixture makes from QML maps, for screens and sheets fed
// without the state or the core, and the plans its runs play. Each map
// reads with the record's field names; missing figures are 0.
//
// Main thread only.
#pragma once

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>

#include "model/sync_plan.h"
#include "ui/bridge/detail/conflict_row_value.h"
#include "ui/bridge/detail/run_history_model.h"
#include "ui/bridge/filters/filter_rule_value.h"
#include "ui/bridge/filters/filter_rules_model.h"
#include "ui/bridge/plan/sync_plan_value.h"
#include "ui/bridge/shared/account_value.h"
#include "ui/bridge/shared/pairing_status_value.h"
#include "ui/bridge/shared/pairing_value.h"
#include "ui/bridge/shared/schedule_runtime_value.h"

namespace wendlemark::fixture_values {

// --- For screens fed without the state ------------------------------------
// The status value of a PairingStatus map: syncing {done, total, path,
// bytesDone, bytesTotal}, attention {plan: {deleteCount, targetFileCount}}
// (that many remote deletes plus two uploads), error {message}, idle
// {report} (a report map with the SyncReport field names; none when
// absent). An unknown kind is idle.
PairingStatusValue pairingStatus(const QVariantMap& status);
// The plan value of a SyncPlan map: {ops: [{kind, relPath, sizeBytes}],
// targetFileCount}; the counts come from the operations. An unknown kind is
// warned about and uploads.
SyncPlanValue syncPlan(const QVariantMap& plan);
// The record values of a Pairing map and an Account map (read as the
// pairing form's save is); a map the bridge refuses gives the default value.
PairingValue pairing(const QVariantMap& pairing);
AccountValue account(const QVariantMap& account);
// A schedule runtime with the interval timer armed for `nextRunAtMs`.
ScheduleRuntimeValue scheduleRuntime(double nextRunAtMs, bool watching);
// A run history of report maps (the SyncReport field names), in the order
// given; the caller's engine owns it.
RunHistoryModel* runHistory(const QVariantList& reports);
// The filterRule value of a rule map (as the rule form saves it); a default
// value, and a warning, for a map the rule refuses.
FilterRuleValue filterRule(const QVariantMap& rule);
// The records a rules model holds, as record maps ({id, pairingId,
// position, rule}), for tests to read and to send back changed.
QVariantList filterRuleMaps(const FilterRulesModel* rules);
// The rows (a list<conflictRow>) of conflictRow values and maps {id,
// relPath, conflictRelPath} (missing fields 0 and ""), in the order given.
// A variant: Qt 6.4's qmllint reads a method's list answer as one value of
// the list's type.
QVariant conflictRows(const QVariantList& rows);

// --- The plans the fixture's runs play -----------------------------------
// The upload number `n`: "Incoming/file-<n>.bin", 1 MiB.
SyncOp upload(int n);
// A plan the delete guard stops: `deletes` remote deletes of `targetFiles`
// files, plus two uploads.
SyncPlan guardedPlan(int deletes, int targetFiles);
// A map's figure, whole (0 when missing).
std::int64_t whole(const QVariantMap& map, const char* field);

}  // namespace wendlemark::fixture_values
