// The pairings: their rows in the application database, changed only through
// this notifier. The coordinator follows the list (schedules, folder watches).
#pragma once

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/app_database.h"
#include "data/pairing.h"
#include "state/conflicts_notifier.h"

namespace wendlemark {

// Main thread only. The state is the stored pairings, ordered by name, and
// changes only after a successful write; a failed write leaves it as it was
// and reaches the caller (thrown by the synchronous operations, through the
// future by remove).
class PairingsNotifier : public QObject {
    Q_OBJECT

public:
    // Removes every row of one pairing from the sync index; completes when
    // they are gone (the index store is closed again in every case).
    using IndexCleaner = std::function<QFuture<void>(const std::string& pairingId)>;

    // throw what AppDatabase::listPairings throws
    PairingsNotifier(AppDatabase& database, ConflictsNotifier& conflicts, IndexCleaner cleanIndex,
                     QObject* parent = nullptr);

    const std::vector<Pairing>& state() const noexcept { return state_; }
    // The pairing of that id in the state, or null.
    const Pairing* find(const std::string& id) const;

    // The database validates (interval above zero, concurrency 1, 2, 4 or 8)
    // and stores; then the list is reloaded. add also stores the recommended
    // filter rules.
    // throw ArgumentError, SqliteError
    void add(const Pairing& pairing);
    void update(const Pairing& pairing);
    // The pairing of that id in the state, stored with the new concurrency
    // (which the database validates), then reloaded.
    // throw StateError "No element" (no pairing has the id; nothing written),
    //   ArgumentError, SqliteError
    void setConcurrency(const std::string& id, std::int64_t concurrency);
    // The same for the paused flag.
    // throw StateError "No element", SqliteError
    void pause(const std::string& id);
    void resume(const std::string& id);
    // Removes the pairing's index rows first; when that fails, the pairing
    // stays stored and the failure passes on. Then deletes the pairing with
    // its reports, conflicts and rules, reloads the conflict counts and the
    // list. A run of the pairing that is under way is neither waited for
    // nor stopped.
    QFuture<void> remove(const std::string& id);

    // The state read afresh from the database.
    // throw what AppDatabase::listPairings throws
    const std::vector<Pairing>& reload();

signals:
    // After every reload.
    void changed();

private:
    void setPaused(const std::string& id, bool paused);
    const Pairing& stored(const std::string& id) const;

    AppDatabase& database_;
    ConflictsNotifier& conflicts_;
    IndexCleaner cleanIndex_;
    std::vector<Pairing> state_;
};

}  // namespace wendlemark
