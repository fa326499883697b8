// What the home sync actions need of the screens: the plan dialogs and the
// pairing's detail page, each opened over the screen that asked. The screens
// implement it; until they exist, StandInHomeDialogs answers for them.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <optional>
#include <string>

#include "data/pairing.h"
#include "model/sync_plan.h"

namespace wendlemark {

// The screen an action was started from: where its dialogs and pages open,
// and whether that screen is still shown (mounted). A default one never is.
class ScreenContext {
public:
    ScreenContext() = default;
    explicit ScreenContext(QObject* item) : item_(item) {}

    QObject* item() const { return item_.data(); }
    bool isMounted() const { return !item_.isNull(); }

private:
    QPointer<QObject> item_;
};

// Called on the main thread. A future that is cancelled (its sheet or page
// destroyed without an answer) counts as dismissed.
class HomeDialogs {
public:
    virtual ~HomeDialogs() = default;

    // The delete confirmation of a plan the delete guard stopped, as a modal
    // sheet a tap outside does not dismiss: true when the user chooses to
    // delete, false when they keep the files. Changes no data.
    virtual QFuture<bool> showAttentionDialog(const ScreenContext& context, const SyncPlan& plan,
                                              const std::string& pairingName) = 0;
    // A preview's plan as a modal sheet: true when the user chooses to run
    // the sync, false for the other action, none when the sheet is
    // dismissed. Changes no data.
    virtual QFuture<std::optional<bool>> showPreviewDialog(const ScreenContext& context,
                                                           const SyncPlan& plan) = 0;
    // Pushes the pairing's detail page as a full page over the context's
    // screen; completes when the page is closed.
    virtual QFuture<void> openPairingDetail(const ScreenContext& context,
                                            const Pairing& pairing) = 0;
};

// Answers as a user who closes every sheet would: the files are kept, no
// run follows a preview, and no page opens. Each call is logged.
class StandInHomeDialogs final : public HomeDialogs {
public:
    QFuture<bool> showAttentionDialog(const ScreenContext& context, const SyncPlan& plan,
                                      const std::string& pairingName) override;
    QFuture<std::optional<bool>> showPreviewDialog(const ScreenContext& context,
                                                   const SyncPlan& plan) override;
    QFuture<void> openPairingDetail(const ScreenContext& context, const Pairing& pairing) override;
};

}  // namespace wendlemark
