// The object Pairings.of(id) answers for one stored pairing: everything a
// screen shows of it, each part with its own change signal, so that a run's
// progress redraws the bar and not the runs, the conflicts or the record.
//
// The parts other than the record are read on first use (the home list never
// opens a pairing's reports or rules), then followed: the status through its
// sync controller, the schedule through the schedule cell (both announced by
// the family's owner, PairingsSingleton), the conflicts and runs through the
// pairing's detail cell, the rules through its filter rules notifier.
//
// Main thread only; the state must outlive it. Nothing thrown reaches QML.
#pragma once

#include <QtQml/qqml.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "services/sync/pairing_status.h"
#include "ui/bridge/detail/conflict_row_value.h"
#include "ui/bridge/detail/run_history_model.h"
#include "ui/bridge/filters/filter_rules_model.h"
#include "ui/bridge/shared/pairing_status_value.h"
#include "ui/bridge/shared/pairing_value.h"
#include "ui/bridge/shared/progress_pace.h"
#include "ui/bridge/shared/schedule_runtime_value.h"

namespace wendlemark {

class AppState;
class FilterRulesNotifier;
class PairingDetailCell;

// Once the pairing is removed, `stored` turns false at once (the object
// itself goes from the event loop) and `record` stays the last record.
class PairingObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pairings.of(id) answers them")
    Q_PROPERTY(QString pairingId READ pairingId CONSTANT)
    Q_PROPERTY(wendlemark::PairingValue record READ record NOTIFY recordChanged)
    Q_PROPERTY(bool stored READ stored NOTIFY storedChanged)
    // The live status, replaced as a whole at each change of the controller.
    Q_PROPERTY(wendlemark::PairingStatusValue status READ status NOTIFY statusChanged)
    // The bytes done of the run's plan, 0 to 1, paced to a few changes a
    // second (ProgressPace); -1 when no run with bytes to move is under way.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // The next run.
    Q_PROPERTY(wendlemark::ScheduleRuntimeValue schedule READ schedule NOTIFY scheduleChanged)
    // The open conflicts (conflictRow values, oldest first).
    Q_PROPERTY(QList<wendlemark::ConflictRowValue> conflicts READ conflicts NOTIFY conflictsChanged)
    // The newest 50 reports, newest first.
    Q_PROPERTY(wendlemark::RunHistoryModel* runs READ runs CONSTANT)
    // The filter rules in list order, and how many of them are switched on.
    Q_PROPERTY(wendlemark::FilterRulesModel* rules READ rules CONSTANT)
    Q_PROPERTY(int enabledRuleCount READ enabledRuleCount NOTIFY rulesChanged)

public:
    PairingObject(AppState& state, QString pairingId, QObject* parent = nullptr);

    QString pairingId() const { return pairingId_; }
    PairingValue record() const { return record_; }
    bool stored() const { return stored_; }
    PairingStatusValue status();
    double progress();
    ScheduleRuntimeValue schedule();
    QList<ConflictRowValue> conflicts();
    RunHistoryModel* runs();
    FilterRulesModel* rules();
    int enabledRuleCount();

    // The whole rule list as given (ids non-empty and unique; pairing id and
    // positions are set here from the list).
    Q_INVOKABLE QVariantMap replaceRules(const QVariantList& records);
    // Every current rule id once, in the new order.
    Q_INVOKABLE QVariantMap reorderRules(const QStringList& ids);

    // What the family's owner calls: the stored record, the controller's
    // status (after its change or a discarded controller) and the schedule
    // cell were read again. A part not yet read stays unread.
    void takeRecord();
    void takeStatus();
    void takeSchedule();

signals:
    void recordChanged();
    void storedChanged();
    void statusChanged();
    void progressChanged();
    void scheduleChanged();
    void conflictsChanged();
    // After the rules were read again (the model has the new list).
    void rulesChanged();

private:
    // Each reads its part and starts following it; false (logged) when the
    // part cannot be read.
    bool readStatus();
    void takeProgress(const PairingStatus& status);
    ScheduleRuntimeValue readSchedule() const;
    void followDetail();
    void takeDetail();
    bool followRules();
    // The pairing's rules notifier, afresh after a setup import discarded it.
    FilterRulesNotifier& rulesNotifier();

    AppState& state_;
    QString pairingId_;
    PairingValue record_;
    bool stored_ = true;

    bool statusRead_ = false;
    PairingStatusValue status_;
    double progress_ = ProgressPace::kNone;
    ProgressPace* pace_ = nullptr;

    bool scheduleRead_ = false;
    ScheduleRuntimeValue schedule_;

    PairingDetailCell* detail_ = nullptr;
    QList<ConflictRowValue> conflicts_;
    RunHistoryModel runs_;

    bool rulesFollowed_ = false;
    QPointer<FilterRulesNotifier> rulesNotifier_;
    FilterRulesModel rules_;
};

}  // namespace wendlemark
