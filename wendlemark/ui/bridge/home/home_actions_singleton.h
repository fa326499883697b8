// The singleton HomeActions of the module Wendlemark.State: the home and
// detail screens' sync actions and the sheets the core opens through them.
//
// Main thread only; the state must outlive it. Nothing thrown reaches QML.
#pragma once

#include <QtQml/qqml.h>

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>

#include "services/sync/home_dialogs.h"
#include "ui/bridge/plan/sync_plan_value.h"
#include "ui/bridge/shared/pairing_value.h"

namespace wendlemark {

class AppState;
class HomeSyncActions;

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

// The singleton HomeActions: the object of the state module installed last
// (installQmlSingletons). Declared through this wrapper: a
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

}  // namespace wendlemark
