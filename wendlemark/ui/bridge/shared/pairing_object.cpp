/*
 * Serves one pairing to QML in parts that are cached separately. The constructor copies just the
 * record; each other getter loads its part at the first call and returns the cached copy or model
 * afterwards. Status and schedule are then refreshed by calls from outside (takeStatus,
 * takeSchedule), while the conflicts, runs and rules follow signals connected here. A first read
 * emits no signal of this object, because the getter that caused it returns the fresh value
 * itself.
 */
#include "ui/bridge/shared/pairing_object.h"

#include <QDebug>
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/app_state.h"
#include "state/filter_rules_notifier.h"
#include "state/pairing_detail_cell.h"
#include "ui/bridge/shared/actions_log.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "util/errors.h"

namespace wendlemark {

namespace maps = state_maps;

namespace {

// Call it only inside a catch block: it takes its text from the exception being handled.
void logUnreadable(const char* what) {
    qWarning().noquote() << what << QString::fromStdString(errorText(std::current_exception()));
}

}  // namespace

PairingObject::PairingObject(AppState& state, QString pairingId, QObject* parent)
    : QObject(parent), state_(state), pairingId_(std::move(pairingId)), runs_(this), rules_(this) {
    // Uses the member, since the parameter has been moved from.
    if (const Pairing* pairing = state_.pairings().find(pairingId_.toStdString()))
        record_ = PairingValue(*pairing);
}

void PairingObject::takeRecord() {
    const Pairing* pairing = state_.pairings().find(pairingId_.toStdString());
    if (pairing == nullptr) {
        // Only the first call after the removal signals; record_ is left as it was.
        if (stored_) {
            stored_ = false;
            emit storedChanged();
        }
        return;
    }
    record_ = PairingValue(*pairing);
    emit recordChanged();
}

PairingStatusValue PairingObject::status() {
    if (!statusRead_)
        readStatus();
    return status_;
}

double PairingObject::progress() {
    if (!statusRead_)
        readStatus();
    return progress_;
}

bool PairingObject::readStatus() {
    // Set before the attempt, so a failed read is not repeated, and logged again, each time a
    // binding asks. The getters then return the defaults until a later takeStatus succeeds.
    statusRead_ = true;
    try {
        // A controller made afresh reads the newest report.
        const PairingStatus& status =
            state_.controllers().controller(pairingId_.toStdString()).status();
        status_ = PairingStatusValue(status);
        // Must exist before takeProgress, which uses it unchecked. Its callback goes through
        // takeStatus, so a value shown late is read anew and announced like any other change. As a
        // child of this object it is deleted with it.
        if (pace_ == nullptr)
            pace_ = new ProgressPace([this] { takeStatus(); }, this);
        takeProgress(status);
        return true;
    } catch (...) {
        logUnreadable("The status of a pairing cannot be read:");
        return false;
    }
}

void PairingObject::takeStatus() {
    if (!statusRead_)
        return;
    // readStatus overwrites progress_, so the old value is kept for the comparison. A repaint of
    // the bar is thus signalled only when the number moved, whereas statusChanged follows every
    // successful read.
    const double progressBefore = progress_;
    if (!readStatus())
        return;
    if (progress_ != progressBefore)
        emit progressChanged();
    emit statusChanged();
}

// Any status other than a running sync passes kNone to the pace, so the bar's value is reset
// through the same path that sets it.
void PairingObject::takeProgress(const PairingStatus& status) {
    const auto* syncing = std::get_if<StatusSyncing>(&status);
    progress_ =
        pace_->shown(pairingId_, syncing ? byteFraction(syncing->bytesDone, syncing->bytesTotal)
                                         : ProgressPace::kNone);
}

ScheduleRuntimeValue PairingObject::schedule() {
    if (!scheduleRead_) {
        schedule_ = readSchedule();
        scheduleRead_ = true;
    }
    return schedule_;
}

ScheduleRuntimeValue PairingObject::readSchedule() const {
    const auto& runtimes = state_.scheduleRuntime().value();
    const auto it = runtimes.find(pairingId_.toStdString());
    // A pairing without an entry in the cell gets a value built from nullopt.
    return ScheduleRuntimeValue(it == runtimes.end() ? std::nullopt
                                                     : std::optional<ScheduleRuntime>(it->second));
}

void PairingObject::takeSchedule() {
    if (!scheduleRead_)
        return;
    ScheduleRuntimeValue next = readSchedule();
    // The cell holds the runtimes of all pairings in one map. When only another pairing's entry
    // changed, the values compare equal here and the bindings of this one stay quiet.
    if (next == schedule_)
        return;
    schedule_ = std::move(next);
    emit scheduleChanged();
}

QList<ConflictRowValue> PairingObject::conflicts() {
    followDetail();
    return conflicts_;
}

RunHistoryModel* PairingObject::runs() {
    followDetail();
    return &runs_;
}

void PairingObject::followDetail() {
    if (detail_ != nullptr)
        return;
    try {
        detail_ = &state_.pairingDetail(pairingId_.toStdString());
        const PairingDetail& detail = detail_->value();
        conflicts_ = ConflictRowValue::listOf(detail.conflicts);
        runs_.setReports(detail.reports);
    } catch (...) {
        logUnreadable("The records of a pairing cannot be read:");
        return;
    }
    // Connected after the first fill, so takeDetail handles only later changes.
    connect(detail_, &DerivedCell::changed, this, &PairingObject::takeDetail);
}

void PairingObject::takeDetail() {
    const PairingDetail& detail = detail_->value();
    conflicts_ = ConflictRowValue::listOf(detail.conflicts);
    // The model object stays the same and only its contents are replaced, which is why `runs` can
    // be a constant property; the signal below is for the conflicts.
    runs_.setReports(detail.reports);
    emit conflictsChanged();
}

FilterRulesModel* PairingObject::rules() {
    followRules();
    return &rules_;
}

int PairingObject::enabledRuleCount() {
    if (!followRules())
        return 0;
    // Counts in the notifier's own list, which followRules has just made sure is there.
    const std::vector<FilterRuleRecord>& records = rulesNotifier_->state();
    return static_cast<int>(
        std::count_if(records.begin(), records.end(),
                      [](const FilterRuleRecord& r) { return r.rule.enabled(); }));
}

bool PairingObject::followRules() {
    // The registry is connected once, but the notifier is looked up at every call, so a replaced
    // one is picked up here too.
    if (!rulesFollowed_) {
        rulesFollowed_ = true;
        // A setup import discards the notifiers; the stored rules are read
        // afresh from a new one.
        connect(&state_.filterRules(), &FilterRulesRegistry::revisionChanged, this, [this] {
            // The order of the checks matters: a live notifier needs no new read, and a pairing
            // that is no longer stored must not have its rules requested again. The signal follows
            // only when the new list was read.
            if (rulesNotifier_.isNull() &&
                state_.pairings().find(pairingId_.toStdString()) != nullptr && followRules())
                emit rulesChanged();
        });
    }
    try {
        rulesNotifier();  // throw what reading the rules throws
        return true;
    } catch (...) {
        qCWarning(lcActions).noquote()
            << "The filter rules cannot be read:"
            << QString::fromStdString(errorText(std::current_exception()));
        return false;
    }
}

FilterRulesNotifier& PairingObject::rulesNotifier() {
    FilterRulesNotifier& rules = state_.filterRules().rules(pairingId_.toStdString());
    // Without this return each call would add another connection, and one change would emit
    // rulesChanged several times. The QPointer turns null when the notifier is destroyed, so its
    // successor passes on to be connected.
    if (rulesNotifier_ == &rules)
        return rules;
    rulesNotifier_ = &rules;
    rules_.setRecords(rules.state());
    connect(&rules, &FilterRulesNotifier::changed, this, [this] {
        rules_.setRecords(rulesNotifier_->state());
        emit rulesChanged();
    });
    return rules;
}

QVariantMap PairingObject::replaceRules(const QVariantList& records) {
    return resultOf([&] {
        std::vector<FilterRuleRecord> list;
        for (const QVariant& record : records) {
            FilterRuleRecord next = maps::filterRuleRecordFrom(record.toMap());
            next.pairingId = pairingId_.toStdString();
            // The size before the append is the position: three records get 0, 1 and 2, whatever
            // positions they came with.
            next.position = static_cast<std::int64_t>(list.size());
            list.push_back(std::move(next));
        }
        // Called once the whole list is converted, so a record that fails to convert leaves the
        // current rules untouched; resultOf turns the exception into a failure map.
        rulesNotifier().replace(list);
    });
}

QVariantMap PairingObject::reorderRules(const QStringList& ids) {
    return resultOf([&] {
        std::vector<std::string> ordered;
        for (const QString& id : ids)
            ordered.push_back(id.toStdString());
        // What the notifier throws for a list it refuses reaches QML as a failure map through
        // resultOf.
        rulesNotifier().reorder(ordered);
    });
}

}  // namespace wendlemark
