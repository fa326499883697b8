// The singletons HomeActions, PairingDetail and FilterRules of the module
// Wendlemark.State: the home and detail screens' actions and the pairing's
// records the detail and filter screens show.
//
// Main thread only; the state must outlive them. Nothing thrown reaches QML.
#pragma once

#include <QtQml/qqml.h>

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>

#include "services/sync/home_dialogs.h"
#include "state/conflict_row_value.h"
#include "state/keyed_objects.h"
#include "ui/bridge/filter_rules_model.h"
#include "ui/bridge/pairing_value.h"
#include "ui/bridge/run_history_model.h"
#include "ui/format/sync_plan_value.h"

namespace wendlemark {

class AppState;
class HomeSyncActions;
class FilterRulesNotifier;
class PairingDetailCell;

// The home sync actions for QML, and the HomeDialogs the core opens its
// sheets and the detail page through: each request goes to the screens as
// a signal with a ticket, answered with answer(ticket, value). A request
// whose context is no longer shown (gone, or an item hidden or out of its
// window) is dismissed at once, and so is an open one when its context is
// destroyed. While no screen listens to a request's signal, it is
// answered as StandInHomeDialogs answers (nothing opens).
//
// Made before the state (which takes it as its dialogs); attach() gives it
// the state.
class HomeActionsSingleton : public QObject, public HomeDialogs {
    Q_OBJECT

public:
    explicit HomeActionsSingleton(QObject* parent = nullptr);
    ~HomeActionsSingleton() override;

    void attach(AppState& state) { state_ = &state; }

    // `context`: the calling item. `callback` (optional) is called once the
    // action has ended, with {ok, error}.
    Q_INVOKABLE void sync(QObject* context, const QString& pairingId,
                          const QJSValue& callback = QJSValue());
    Q_INVOKABLE void preview(QObject* context, const QString& pairingId,
                             const QJSValue& callback = QJSValue());
    Q_INVOKABLE void open(QObject* context, const QString& pairingId,
                          const QJSValue& callback = QJSValue());
    // The screens' answer: attention true (delete) or false (keep); preview
    // true (run), false or undefined (dismissed); detail anything, once the
    // page is closed. False for a ticket that is not open.
    Q_INVOKABLE bool answer(int ticket, const QVariant& value);
    // Tickets not answered yet.
    Q_INVOKABLE int openTickets() const { return static_cast<int>(pending_.size()); }

    QFuture<bool> showAttentionDialog(const ScreenContext& context, const SyncPlan& plan,
                                      const std::string& pairingName) override;
    QFuture<std::optional<bool>> showPreviewDialog(const ScreenContext& context,
                                                   const SyncPlan& plan) override;
    QFuture<void> openPairingDetail(const ScreenContext& context, const Pairing& pairing) override;

signals:
    void attentionRequested(int ticket, const wendlemark::SyncPlanValue& plan,
                            const QString& pairingName, QObject* context);
    void previewRequested(int ticket, const wendlemark::SyncPlanValue& plan, QObject* context);
    void detailRequested(int ticket, const wendlemark::PairingValue& pairing, QObject* context);

private:
    struct Pending {
        std::function<void(const QVariant&)> settle;
        QMetaObject::Connection contextGone;
    };
    using Action = QFuture<void> (HomeSyncActions::*)(const ScreenContext&, const Pairing&);
    void run(Action action, QObject* context, const QString& pairingId, const QJSValue& callback);
    void logFailure(const QFuture<void>& done);
    // Opens a ticket; false (nothing kept) when the context is gone.
    int openTicket(QObject* context, std::function<void(const QVariant&)> settle);

    AppState* state_ = nullptr;
    int nextTicket_ = 1;
    std::map<int, Pending> pending_;
};

// The singleton HomeActions: the object of the state module that registered
// itself last (StateModule::registerTypes). Declared through this wrapper: a
// type that can be made without arguments would be made anew for each
// engine instead.
struct HomeActionsQmlSingleton {
    Q_GADGET
    QML_FOREIGN(wendlemark::HomeActionsSingleton)
    QML_NAMED_ELEMENT(HomeActions)
    QML_SINGLETON

public:
    static HomeActionsSingleton* create(QQmlEngine* engine, QJSEngine* js);
};

// One pairing's open conflicts (conflictRow values, oldest first) and newest
// 50 reports (newest first).
class PairingDetailObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A pairing's detail comes from PairingDetail.of(id)")
    Q_PROPERTY(QString pairingId READ pairingId CONSTANT)
    Q_PROPERTY(QList<wendlemark::ConflictRowValue> conflicts READ conflicts NOTIFY changed)
    Q_PROPERTY(wendlemark::RunHistoryModel* runs READ runs CONSTANT)

public:
    PairingDetailObject(AppState& state, const QString& pairingId);

    QString pairingId() const { return pairingId_; }
    QList<ConflictRowValue> conflicts() const { return conflicts_; }
    RunHistoryModel* runs() { return &runs_; }

signals:
    void changed();

private:
    void take();

    PairingDetailCell& cell_;
    QString pairingId_;
    QList<ConflictRowValue> conflicts_;
    RunHistoryModel runs_;
};

class PairingDetailSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PairingDetail)
    QML_SINGLETON

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
    static PairingDetailSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit PairingDetailSingleton(AppState& state, QObject* parent = nullptr);
    // Null for an id no stored pairing has.
    Q_INVOKABLE wendlemark::PairingDetailObject* of(const QString& pairingId);

private:
    AppState& state_;
    KeyedObjects<PairingDetailObject> objects_;
};

// One pairing's filter rules (a list model of the stored records in list
// order) and their two writes.
class FilterRulesObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A pairing's rules come from FilterRules.of(id)")
    Q_PROPERTY(QString pairingId READ pairingId CONSTANT)
    Q_PROPERTY(wendlemark::FilterRulesModel* rules READ rules CONSTANT)
    // How many of them are switched on.
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY rulesChanged)

public:
    FilterRulesObject(AppState& state, const QString& pairingId);

    QString pairingId() const { return pairingId_; }
    FilterRulesModel* rules() { return &rules_; }
    int enabledCount() const;

    // The whole list as given (ids non-empty and unique; pairing id and
    // positions are set here from the list).
    Q_INVOKABLE QVariantMap replace(const QVariantList& records);
    // Every current rule id once, in the new order.
    Q_INVOKABLE QVariantMap reorder(const QStringList& ids);

signals:
    // After the rules were read again (the model has the new list).
    void rulesChanged();

private:
    // The pairing's notifier, afresh after a setup import discarded it.
    FilterRulesNotifier& notifier();
    void follow();

    AppState& state_;
    QString pairingId_;
    QPointer<FilterRulesNotifier> notifier_;
    FilterRulesModel rules_;
};

class FilterRulesSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FilterRules)
    QML_SINGLETON

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
    static FilterRulesSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit FilterRulesSingleton(AppState& state, QObject* parent = nullptr);
    Q_INVOKABLE wendlemark::FilterRulesObject* of(const QString& pairingId);

private:
    AppState& state_;
    KeyedObjects<FilterRulesObject> objects_;
};

}  // namespace wendlemark
