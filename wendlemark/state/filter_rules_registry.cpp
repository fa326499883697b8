/*
 * Hands out one notifier per pairing id from a keyed store, to C++ by reference and to QML as a
 * pointer. Discarding raises the revision, which tells QML to ask again.
 */
#include "state/filter_rules_registry.h"

#include <memory>

#include "services/shell/shell_log.h"
#include "state/qml_ownership.h"
#include "state/state_log.h"

namespace wendlemark {

// The factory holds the database by reference and runs at the first use of an id, so the database
// must outlive the registry.
FilterRulesRegistry::FilterRulesRegistry(AppDatabase& database, QObject* parent)
    : QObject(parent), notifiers_(this, [&database](const std::string& pairingId) {
          return std::make_unique<FilterRulesNotifier>(database, pairingId);
      }) {}

FilterRulesNotifier& FilterRulesRegistry::rules(const std::string& pairingId) {
    return notifiers_.get(pairingId);
}

QObject* FilterRulesRegistry::rulesFor(const QString& pairingId) noexcept {
    QObject* found = nullptr;
    logFailures(lcState, "Reading a pairing's filter rules",
                [&] { found = keepCppOwned(&rules(pairingId.toStdString())); });
    return found;
}

void FilterRulesRegistry::invalidate(const std::string& pairingId) {
    if (notifiers_.discard(pairingId))
        bumpRevision();
}

void FilterRulesRegistry::invalidateAll() {
    if (notifiers_.discardAll())
        bumpRevision();
}

void FilterRulesRegistry::bumpRevision() {
    ++revision_;
    emit revisionChanged();
}

}  // namespace wendlemark
