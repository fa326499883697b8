#include "state/sync_controller_registry.h"

#include <algorithm>
#include <utility>

#include "services/shell/shell_log.h"
#include "state/qml_ownership.h"
#include "state/state_log.h"
#include "util/errors.h"

namespace wendlemark {

SyncControllerRegistry::SyncControllerRegistry(Factory factory, BatchFactory batch, QObject* parent)
    : QObject(parent), batch_(std::move(batch)), controllers_(this, std::move(factory)) {}

SyncController& SyncControllerRegistry::controller(const std::string& pairingId) {
    return controllers_.get(pairingId, [this](SyncController& made) { watch(made); });
}

void SyncControllerRegistry::prepare(const std::vector<std::string>& pairingIds) {
    std::vector<std::string> missing;
    for (const std::string& id : pairingIds) {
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
    auto seen = std::make_shared<Seen>(
        Seen{QString::fromStdString(controller.pairingId()), kindOf(controller.status())});
    connect(&controller, &SyncController::statusChanged, this, [this, &controller, seen] {
        const PairingStatusKind kind = kindOf(controller.status());
        const bool progress =
            kind == PairingStatusKind::syncing && seen->kind == PairingStatusKind::syncing;
        seen->kind = kind;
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

void SyncControllerRegistry::invalidateAll() {
    if (controllers_.discardAll())
        bumpRevision();
}

void SyncControllerRegistry::bumpRevision() {
    ++revision_;
    emit revisionChanged();
}

}  // namespace wendlemark
