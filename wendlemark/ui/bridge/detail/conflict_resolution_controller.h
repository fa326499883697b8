// The conflict resolution of one pairing's detail page: the single card's
// resolutions (which act at once), the choices of review mode and their
// application together, and what the page shows of them (the rows being
// resolved, applying, the failure lines).
//
// Both flows run the same steps (resolvePairingConflicts): the pairing's
// provider specification (none: the snack "Account not found or
// credentials missing", nothing changed),
// ProviderWorkers::runConflictResolution on a worker (which builds and
// disposes of the provider there, and holds the pairing's runs meanwhile),
// then, in one database transaction, the applied rows marked resolved at
// one time together with the activity record whose note counts them, and
// last the conflict counts and the activity revision reloaded. The
// bookkeeping is bound to the application's state, not to the page: a page
// closed while a resolution runs still gets its rows marked; only the
// page's own flags and choices are then left alone.
//
// Main thread only. No exception leaves the invokables; failures arrive as
// snackRequested with the localized first line of the error.
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/conflict_resolution.h"
#include "data/conflict_row.h"
#include "services/sync/conflict_resolver.h"
#include "ui/bridge/detail/conflict_choices.h"
#include "ui/bridge/detail/conflict_row_value.h"

namespace wendlemark {

class AppState;

// The steps both flows run, for `choices` (row id -> resolution) over `rows`
// (the pairing's open conflicts as the caller knows them) in the folder
// `localRoot`: the pairing's provider specification, the resolution on a
// worker, the applied rows marked with their note in one transaction, and
// the conflict counts and activity reloaded. A row's failure is part of the
// result. Fails with MissingCredentials when the pairing has no account or
// credentials (nothing changed), and with the error of reading them or of
// building the provider. `state` must outlive the future.
QFuture<ConflictResolutionResult> resolvePairingConflicts(
    AppState& state, const std::string& pairingId, const std::string& localRoot,
    std::map<std::int64_t, ConflictResolution> choices, std::vector<ConflictRow> rows);

// QML knows the type (a detail page's `resolution`); only
// DetailResolution.create makes one.
class ConflictResolutionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by DetailResolution.create")
    // Conflict id (as text) -> resolution name.
    Q_PROPERTY(QVariantMap choices READ choicesMap NOTIFY changed)
    // The ids whose single-card resolution is under way.
    Q_PROPERTY(QVariantList resolvingIds READ resolvingIds NOTIFY changed)
    Q_PROPERTY(bool applying READ applying NOTIFY changed)
    // The failure lines of the last application; empty when none failed.
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY changed)

public:
    // `localRoot`: the folder of the pairing as the page was opened with it,
    // where the runs that found the conflicts left the copies. `state` must
    // outlive the controller.
    ConflictResolutionController(AppState& state, std::string pairingId, std::string localRoot,
                                 QObject* parent = nullptr);

    // --- The single card ----------------------------------------------------
    // Completes when the resolution has ended; never fails.
    QFuture<void> resolveOne(const ConflictRow& row, ConflictResolution resolution);
    bool isResolving(std::int64_t id) const { return resolving_.count(id) > 0; }

    // --- Review mode ---------------------------------------------------------
    ConflictChoices& choiceState() { return choices_; }
    const ConflictChoices& choiceState() const { return choices_; }
    // Applies the choices made for `open` (the open rows as shown); completes
    // when done, never fails.
    QFuture<void> applyChoices(const std::vector<ConflictRow>& open);
    bool applying() const { return applying_; }

    // --- For QML: rows are conflictRow values, resolutions their names
    // ("keepMine", "keepTheirs", "keepBoth"). ------------------------------
    Q_INVOKABLE void resolve(const wendlemark::ConflictRowValue& row, const QString& resolution);
    Q_INVOKABLE void apply(const QList<wendlemark::ConflictRowValue>& open);
    Q_INVOKABLE bool resolving(const QVariant& id) const;
    // The row's choice or "" when it has none.
    Q_INVOKABLE QString choiceOf(const QVariant& id) const;
    Q_INVOKABLE void choose(const QVariant& id, const QString& resolution);
    Q_INVOKABLE void clearChoice(const QVariant& id);
    Q_INVOKABLE void clearChoices();
    Q_INVOKABLE void chooseAll(const QList<wendlemark::ConflictRowValue>& open,
                               const QString& resolution);
    Q_INVOKABLE int chosenCount(const QList<wendlemark::ConflictRowValue>& open) const;
    // Apply is usable with a choice made, no application running and the
    // pairing not syncing.
    Q_INVOKABLE bool canApply(const QList<wendlemark::ConflictRowValue>& open, bool syncing) const;

    QVariantMap choicesMap() const;
    QVariantList resolvingIds() const;
    QString failureMessage() const { return choices_.failureMessage(); }

signals:
    void changed();
    // A snack bar's text.
    void snackRequested(const QString& text);

private:
    void reportFailure(const std::exception_ptr& error);

    AppState& state_;
    std::string pairingId_;
    std::string localRoot_;
    std::set<std::int64_t> resolving_;
    ConflictChoices choices_;
    bool applying_ = false;
};

}  // namespace wendlemark
