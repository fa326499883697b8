// The family of filter-rule notifiers: one per pairing id, created on first
// use and kept until invalidated.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "data/app_database.h"
#include "state/filter_rules_notifier.h"
#include "state/keyed_objects.h"

namespace wendlemark {

// Main thread only; C++ ownership of every notifier. Invalidating discards
// the notifiers (deleted from the event loop); the next use of an id reads
// the rules afresh. QML holds notifiers through rulesFor() and resolves them
// again when `revision` moves.
class FilterRulesRegistry : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    explicit FilterRulesRegistry(AppDatabase& database, QObject* parent = nullptr);

    // The pairing's notifier, created (its rules read) when there is none.
    // throw what AppDatabase::listFilterRules throws (a stored rule that no
    //   longer validates included)
    FilterRulesNotifier& rules(const std::string& pairingId);
    // rules() for QML: null (and a log line) when the rules cannot be read.
    Q_INVOKABLE QObject* rulesFor(const QString& pairingId) noexcept;

    void invalidate(const std::string& pairingId);
    void invalidateAll();

    // Rises by 1 whenever a notifier is discarded.
    int revision() const noexcept { return revision_; }

signals:
    void revisionChanged();

private:
    void bumpRevision();

    KeyedObjects<FilterRulesNotifier> notifiers_;
    int revision_ = 0;
};

}  // namespace wendlemark
