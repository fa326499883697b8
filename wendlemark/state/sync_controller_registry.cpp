/*
 * Hands out sync controllers by pairing id, making them on first use, singly or as a batch, and
 * relays their status changes under that id. Both ways of making one give the keyed store the same
 * hook, which connects the new controller's signal. Discarding controllers raises a revision
 * number that QML watches.
 */
#include "state/sync_controller_registry.h"

#include <QLoggingCategory>
#include <algorithm>
#include <utility>

#include "services/shell/shell_log.h"
#include "state/qml_ownership.h"
#include "state/state_log.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Every status handed to the screens, for measuring how closely they follow
// a run (debug, off by default).
Q_LOGGING_CATEGORY(lcStatus, "wendlemark.status", QtInfoMsg)

void logStatus(const QString& id, const PairingStatus& status) {
    // Returns before the name and counts are worked out, since this runs on each status event of a
    // run.
    if (!lcStatus().isDebugEnabled())
        return;
    const auto* syncing = std::get_if<StatusSyncing>(&status);
    const std::string_view kind = toName(kindOf(status));
    qCDebug(lcStatus).noquote() << "status of" << id
                                << QLatin1String(kind.data(), static_cast<qsizetype>(kind.size()))
                                << (syncing ? syncing->done : 0) << (syncing ? syncing->total : 0);
}

}  // namespace

SyncControllerRegistry::SyncControllerRegistry(Factory factory, BatchFactory batch, QObject* parent)
    : QObject(parent), batch_(std::move(batch)), controllers_(this, std::move(factory)) {}

SyncController& SyncControllerRegistry::controller(const std::string& pairingId) {
    return controllers_.get(pairingId, [this](SyncController& made) { watch(made); });
}

void SyncControllerRegistry::prepare(const std::vector<std::string>& pairingIds) {
    std::vector<std::string> missing;
    for (const std::string& id : pairingIds) {
        // The second search drops repeated ids: {a, b, a} with neither made yet asks the batch for
        // {a, b}, so no id gets two controllers.
        if (!find(id) && std::find(missing.begin(), missing.end(), id) == missing.end())
            missing.push_back(id);
    }
    if (missing.empty())
        return;
    if (!batch_) {
        for (const std::string& id : missing)
            controller(id);
        return;
    }
    std::vector<std::unique_ptr<SyncController>> made = batch_(missing);
    // Ids and controllers are matched by index, so the sizes are compared before the first one is
    // adopted.
    if (made.size() != missing.size())
        throw StateError("The sync controllers were not all made");
    for (std::size_t i = 0; i < missing.size(); ++i)
        controllers_.adopt(missing[i], std::move(made[i]), [this](SyncController& c) { watch(c); });
}

void SyncControllerRegistry::watch(SyncController& controller) {
    // Read on every event of a run: the id's text and the kind last seen are
    // kept beside the connection rather than looked up.
    struct Seen {
        QString id;
        PairingStatusKind kind;
    };
    // Starts from the controller's present kind, so the first event is already compared with a
    // real one. The lambda is not mutable and can update the kind only through the pointer.
    auto seen = std::make_shared<Seen>(
        Seen{QString::fromStdString(controller.pairingId()), kindOf(controller.status())});
    connect(&controller, &SyncController::statusChanged, this, [this, &controller, seen] {
        const PairingStatusKind kind = kindOf(controller.status());
        // Going from 3 of 10 to 4 of 10 is progress; entering or leaving syncing is not.
        const bool progress =
            kind == PairingStatusKind::syncing && seen->kind == PairingStatusKind::syncing;
        // Stored before the signals go out, so a slot that changes the status again is compared
        // with this kind.
        seen->kind = kind;
        logStatus(seen->id, controller.status());
        emit statusChanged(seen->id);
        if (!progress)
            emit statusChangedBeyondProgress(seen->id);
    });
}

QObject* SyncControllerRegistry::controllerFor(const QString& pairingId) noexcept {
    QObject* found = nullptr;
    logFailures(lcState, "Creating a sync controller",
                [&] { found = keepCppOwned(&controller(pairingId.toStdString())); });
    return found;
}

void SyncControllerRegistry::invalidate(const std::string& pairingId) {
    if (controllers_.discard(pairingId))
        bumpRevision();
}

// Raises the revision by one however many controllers go, and not when there were none.
void SyncControllerRegistry::invalidateAll() {
    if (controllers_.discardAll())
        bumpRevision();
}

void SyncControllerRegistry::bumpRevision() {
    ++revision_;
    emit revisionChanged();
}

}  // namespace wendlemark
