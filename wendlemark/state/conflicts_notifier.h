// How many open conflicts each pairing has, as the screens show them.
#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <string>

#include "data/app_database.h"

namespace wendlemark {

// Main thread only. The state maps a pairing id to its number of open
// conflicts; a pairing without any has no entry.
class ConflictsNotifier : public QObject {
    Q_OBJECT

public:
    using Counts = std::map<std::string, std::int64_t>;

    // throw what AppDatabase::openConflictCounts throws
    explicit ConflictsNotifier(AppDatabase& database, QObject* parent = nullptr);

    const Counts& state() const noexcept { return state_; }
    // The pairing's count, 0 without an entry.
    std::int64_t countFor(const std::string& pairingId) const;

    // The counts read afresh; called after anything that adds or resolves
    // conflicts (a completed run, conflict resolution, setup replacement,
    // pairing removal).
    // throw what AppDatabase::openConflictCounts throws
    const Counts& reload();

signals:
    // After a reload that changed a count.
    void changed();

private:
    AppDatabase& database_;
    Counts state_;
};

}  // namespace wendlemark
