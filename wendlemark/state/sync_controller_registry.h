// The family of per-pairing sync controllers: one controller per pairing id,
// created on first use and kept for the life of the application state.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/sync/sync_controller.h"
#include "state/keyed_objects.h"

namespace wendlemark {

// Main thread only. The registry owns its controllers (C++ ownership: QML
// never deletes one) and re-emits their status changes by pairing id.
// Invalidating a controller discards it (it is deleted from the event loop,
// which cancels a run still in progress); the next use of its id creates a
// fresh one with the pairing's newest stored report. QML holds controllers
// through controllerFor() and resolves them again when `revision` moves.
class SyncControllerRegistry : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    using Factory = std::function<std::unique_ptr<SyncController>(const std::string& pairingId)>;
    // Controllers for several ids at once, one per id in the same order.
    using BatchFactory = std::function<std::vector<std::unique_ptr<SyncController>>(
        const std::vector<std::string>& pairingIds)>;

    // Without `batch`, prepare() makes them one by one with `factory`.
    explicit SyncControllerRegistry(Factory factory, BatchFactory batch = {},
                                    QObject* parent = nullptr);

    // The pairing's controller, created when there is none yet.
    // throw what creating one throws (AppDatabase::lastReport)
    SyncController& controller(const std::string& pairingId);
    // Creates the controllers these ids lack, all in one go (a view about to
    // show every pairing's status reads their newest reports in one pass).
    // throw what creating them throws
    void prepare(const std::vector<std::string>& pairingIds);
    // The controller of the id if one was created, else null.
    SyncController* find(const std::string& pairingId) const {
        return controllers_.find(pairingId);
    }
    // The ids that have a controller.
    std::vector<std::string> ids() const { return controllers_.ids(); }

    // controller() for QML: null (and a log line) when it cannot be created.
    Q_INVOKABLE QObject* controllerFor(const QString& pairingId) noexcept;

    void invalidate(const std::string& pairingId);
    void invalidateAll();

    // Rises by 1 whenever a controller is discarded.
    int revision() const noexcept { return revision_; }

signals:
    // Every status change of the pairing's controller.
    void statusChanged(const QString& pairingId);
    // Every status change except the progress of a run in progress
    // (syncing to syncing). A controller writes its records (reports,
    // conflicts) only before such a change, so the views that read the
    // database follow this one and never query per event of a run.
    void statusChangedBeyondProgress(const QString& pairingId);
    void revisionChanged();

private:
    void watch(SyncController& controller);
    void bumpRevision();

    BatchFactory batch_;
    KeyedObjects<SyncController> controllers_;
    int revision_ = 0;
};

}  // namespace wendlemark
