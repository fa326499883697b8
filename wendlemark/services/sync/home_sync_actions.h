// What the home screen and the pairing detail screen do for one pairing:
// sync it now (with the delete confirmation when the run stops at the delete
// guard), preview what a sync would do (with the choice to run it), and open
// its detail page. Both screens call these, so they behave alike.
//
// Threads. Main thread only; every step continues from the event loop.
//
// Failures. No action throws: each answers a future that completes when the
// action is over, or fails with the error the coordinator or a dialog
// raised, unchanged. A step whose future is cancelled (its dialog or the
// coordinator gone) ends the action quietly. The actions hold no state; a
// step still pending when this object is destroyed never continues, and the
// action's future is then cancelled.
//
// Mounted. A dialog opens only while the screen that asked is still shown;
// the request itself is never cancelled because the screen went.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/pairing.h"
#include "services/sync/home_dialogs.h"
#include "services/sync/sync_admission.h"
#include "services/sync/sync_controller.h"
#include "services/sync/sync_coordinator.h"

namespace wendlemark {

// The collaborators; the pointers must outlive the actions.
struct HomeSyncActionsDeps {
    // Admits and chains the sync requests. Required.
    SyncCoordinator* coordinator = nullptr;
    // The pairing's controller, none when there is none. Required.
    std::function<SyncController*(const std::string& pairingId)> controller;
    // Tells whether a setup import (or a conflict resolution) holds the
    // pairing; the coordinator's gate when empty.
    std::shared_ptr<SyncAdmissionGate> gate;
    // The screens' side. Required.
    std::shared_ptr<HomeDialogs> dialogs;
    // Now, in milliseconds since the epoch; the system clock when empty.
    std::function<std::int64_t()> nowMs;
};

class HomeSyncActions : public QObject {
    Q_OBJECT

public:
    // throw ArgumentError (a required collaborator missing)
    explicit HomeSyncActions(HomeSyncActionsDeps deps, QObject* parent = nullptr);

    // A manual request of the pairing through the coordinator. When it got
    // its turn and left the pairing in StatusAttention, and the screen is
    // still shown, the delete confirmation opens with the plan; on approval
    // one further manual request follows with the plan's delete count
    // approved (its outcome, even another stop at the guard, is not
    // examined). A refused request, any other status, a declined or
    // dismissed confirmation, or a pairing held by the gate by then (the
    // plan may no longer be the pairing's) end the action with no dialog
    // and no further request.
    QFuture<void> sync(const ScreenContext& context, const Pairing& pairing);

    // A preview through the pairing's controller (outside the coordinator).
    // With a plan and the screen still shown, the preview dialog opens; when
    // the user chooses to run and the screen is still shown, one manual
    // request follows without an approved count (a stop at the guard then
    // leaves the pairing in StatusAttention without a dialog). No plan (gate
    // held, pairing running or gone, no credentials, a failure the
    // controller shows) ends the action.
    QFuture<void> preview(const ScreenContext& context, const Pairing& pairing);

    // The pairing's detail page over the context's screen; completes when
    // the page is closed.
    QFuture<void> open(const ScreenContext& context, const Pairing& pairing);

private:
    HomeSyncActionsDeps deps_;
};

}  // namespace wendlemark
