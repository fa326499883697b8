/*
 * Turns the state's pairings into finished list rows and summary texts. Signals from the state and
 * the minute tick end in scheduleRecompute(), which queues settle() once; settle() runs
 * recompute(), which builds a whole new list of rows, lets takeRows() merge it into the shown one
 * and then compares the summary texts. The flag pending_ ties these steps together. Actions go the
 * other way: they look the pairing up by its id and hand it to the sync actions or the pairings
 * notifier, and a change they make to the list comes back through the same signals.
 */
#include "ui/bridge/home/pairings_view_model.h"

#include <QtQml/qqml.h>

#include <QLoggingCategory>
#include <QQmlEngine>
#include <algorithm>
#include <map>
#include <numeric>
#include <string>

#include "services/shell/shell_log.h"
#include "services/sync/home_sync_actions.h"
#include "services/when_finished.h"
#include "state/accounts_notifier.h"
#include "state/app_state.h"
#include "state/conflicts_notifier.h"
#include "state/l10n_cell.h"
#include "state/pairings_notifier.h"
#include "state/schedule_runtime_cell.h"
#include "state/sync_controller_registry.h"
#include "ui/format/pairing_status_line.h"
#include "ui/format/schedule_texts.h"
#include "ui/format/times.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcHome, "wendlemark.home", QtInfoMsg)

constexpr int kTickMs = 60'000;

// A direction that is neither push nor pull, an unknown word included, is shown as going both
// ways.
QString arrowOf(const std::string& direction) {
    if (direction == "push")
        return QStringLiteral("→");
    if (direction == "pull")
        return QStringLiteral("←");
    return QStringLiteral("⇄");
}

// The slash is added here and only before a prefix that is not empty: label "work" with prefix
// "docs/a" gives "work/docs/a", without a prefix just "work". A pairing whose account is not found
// keeps its row and shows "?".
QString routeOf(const Pairing& pairing, const AccountsNotifier& accounts) {
    const Account* account = accounts.find(pairing.accountId);
    if (account == nullptr)
        return QStringLiteral("?");
    QString route = QString::fromStdString(account->label);
    if (!pairing.remotePrefix.empty())
        route += QLatin1Char('/') + QString::fromStdString(pairing.remotePrefix);
    return route;
}

// A status that cannot be read (the controller cannot be created) reads as
// a pairing never synced: the row stays, its log line tells why.
PairingStatus statusOf(AppState& state, const std::string& pairingId) {
    try {
        // Returned by value, so the caller's status does not change or vanish with the controller
        // while the pass goes on.
        return state.controllers().controller(pairingId).status();
    } catch (const std::exception& e) {
        qCWarning(lcHome).noquote()
            << "status of a pairing unreadable:" << QString::fromStdString(errorText(e));
        return StatusIdle{};
    }
}

// The result points into the notifier's own list and is good only until that list is replaced, so
// it must not be kept. Null means the id is not listed (any more); the actions then do nothing.
const Pairing* findPairing(AppState& state, const QString& pairingId) {
    const std::string id = pairingId.toStdString();
    for (const Pairing& pairing : state.pairings().state()) {
        if (pairing.id == id)
            return &pairing;
    }
    return nullptr;
}

// Started and not awaited: HomeSyncActions shows what the user must see; a
// failure that still comes back is only logged.
void follow(QFuture<void> future, QObject* owner, const char* what) {
    whenFinished(future, owner, [what](QFuture<void> finished) {
        logFailures(lcHome, what, [&] {
            if (!finished.isCanceled())
                finished.waitForFinished();
        });
    });
}

}  // namespace

PairingsViewModel::PairingsViewModel(AppState& state, QObject* parent)
    : QAbstractListModel(parent), state_(state) {
    // Only the interval is set here. The timer stays stopped until setActive(true), so a window
    // that is not shown causes no passes by the clock.
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, &PairingsViewModel::scheduleRecompute);
    connect(&state.pairings(), &PairingsNotifier::changed, this,
            &PairingsViewModel::scheduleRecompute);
    connect(&state.accounts(), &AccountsNotifier::changed, this,
            &PairingsViewModel::scheduleRecompute);
    connect(&state.conflicts(), &ConflictsNotifier::changed, this,
            &PairingsViewModel::scheduleRecompute);
    connect(&state.controllers(), &SyncControllerRegistry::statusChanged, this,
            &PairingsViewModel::scheduleRecompute);
    connect(&state.controllers(), &SyncControllerRegistry::revisionChanged, this,
            &PairingsViewModel::scheduleRecompute);
    connect(&state.scheduleRuntime(), &DerivedCell::changed, this,
            &PairingsViewModel::scheduleRecompute);
    connect(&state.l10n(), &L10nCell::textsChanged, this, &PairingsViewModel::scheduleRecompute);
    // Run directly and not queued, so that the rows and the summary are there as soon as the model
    // exists.
    recompute();
}

int PairingsViewModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant PairingsViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case PairingIdRole:
            return row.pairingId;
        case NameRole:
            return row.name;
        case ArrowRole:
            return row.arrow;
        case RouteRole:
            return row.route;
        case ScheduleRole:
            return row.schedule;
        case StatusRoleRole:
            return row.statusRole;
        case StatusLabelRole:
            return row.statusLabel;
        case StatusDetailRole:
            return row.statusDetail;
        case LastSyncRole:
            return row.lastSync;
        case PausedRole:
            return row.paused;
        case A11yLabelRole:
            // Joined when asked for and not stored in Row: name "Photos" and label "Paused" read
            // as "Photos. Paused". It needs no comparison of its own, since it can change only
            // when one of those two fields does.
            return row.name + QStringLiteral(". ") + row.statusLabel;
        case ProgressRole:
            return row.progress;
        default:
            return {};
    }
}

QHash<int, QByteArray> PairingsViewModel::roleNames() const {
    return {
        {PairingIdRole, "pairingId"},
        {NameRole, "name"},
        {ArrowRole, "arrow"},
        {RouteRole, "route"},
        {ScheduleRole, "schedule"},
        {StatusRoleRole, "statusRole"},
        {StatusLabelRole, "statusLabel"},
        {StatusDetailRole, "statusDetail"},
        {LastSyncRole, "lastSync"},
        {PausedRole, "paused"},
        {A11yLabelRole, "a11yLabel"},
        {ProgressRole, "progress"},
    };
}

void PairingsViewModel::setActive(bool active) {
    // The running timer is itself the stored value of `active`; there is no separate flag to keep
    // in step. Setting the same value again neither restarts the minute nor emits.
    if (active == tick_.isActive())
        return;
    if (active) {
        tick_.start();
        // Shown again after a while: the ages are due now, not at the next tick.
        scheduleRecompute();
    } else {
        tick_.stop();
    }
    emit activeChanged();
}

void PairingsViewModel::sync(QObject* context, const QString& pairingId) {
    logFailures(lcHome, "sync", [&] {
        if (const Pairing* pairing = findPairing(state_, pairingId))
            request("sync", context, *pairing);
    });
}

void PairingsViewModel::preview(QObject* context, const QString& pairingId) {
    logFailures(lcHome, "preview", [&] {
        if (const Pairing* pairing = findPairing(state_, pairingId))
            request("preview", context, *pairing);
    });
}

void PairingsViewModel::open(QObject* context, const QString& pairingId) {
    logFailures(lcHome, "opening a pairing", [&] {
        if (const Pairing* pairing = findPairing(state_, pairingId))
            request("open", context, *pairing);
    });
}

void PairingsViewModel::togglePause(const QString& pairingId) {
    logFailures(lcHome, "pausing or resuming", [&] {
        const Pairing* pairing = findPairing(state_, pairingId);
        if (pairing == nullptr)
            return;
        // The notifier replaces its list: take the id before.
        const std::string id = pairing->id;
        const bool paused = pairing->paused;
        // Announced before the notifier is called, so listeners hear of the request ahead of the
        // list change it causes. The word names what is about to happen: a paused pairing gives
        // "resume".
        emit requested(paused ? QStringLiteral("resume") : QStringLiteral("pause"), pairingId);
        if (paused)
            state_.pairings().resume(id);
        else
            state_.pairings().pause(id);
    });
}

void PairingsViewModel::syncAll(QObject* context) {
    // A copy: a request may change the list while this walks it.
    const std::vector<Pairing> pairings = state_.pairings().state();
    for (const Pairing& pairing : pairings) {
        // Each pairing has its own logFailures, so that one request that throws does not keep the
        // pairings after it from being asked.
        logFailures(lcHome, "sync", [&] { request("sync", context, pairing); });
    }
}

void PairingsViewModel::request(const char* action, QObject* context, const Pairing& pairing) {
    emit requested(QString::fromLatin1(action), QString::fromStdString(pairing.id));
    HomeSyncActions& actions = state_.homeSyncActions();
    const ScreenContext screen(context);
    // Compared as a string_view because == on two const char* would compare addresses, not
    // letters. A word other than "sync" and "preview" falls through to open, so a new action needs
    // its own branch here.
    const std::string_view kind(action);
    if (kind == "sync")
        follow(actions.sync(screen, pairing), this, "sync");
    else if (kind == "preview")
        follow(actions.preview(screen, pairing), this, "preview");
    else
        follow(actions.open(screen, pairing), this, "opening a pairing");
}

void PairingsViewModel::settle() {
    // Does nothing when no pass is due. This matters when settle() was called by hand: the queued
    // call still arrives later and must not compute everything a second time.
    if (pending_)
        recompute();
}

void PairingsViewModel::scheduleRecompute() {
    // Five signals in one turn of the event loop lead to one pass: the first sets the flag and
    // queues the call, the other four return here.
    if (pending_)
        return;
    pending_ = true;
    // Queued, so the pass runs after the code that emitted the signal has returned and sees the
    // state with all its changes made. If the model is destroyed first, Qt drops the call.
    QMetaObject::invokeMethod(this, &PairingsViewModel::settle, Qt::QueuedConnection);
}

void PairingsViewModel::recompute() {
    // Cleared before the state is read: a change signalled during the pass then queues another one
    // instead of being lost. It also means that a pass that fails does not block later ones.
    pending_ = false;
    logFailures(lcHome, "updating the pairings", [&] {
        const AppLocalizations& texts = state_.l10n().catalogue();
        // Read once, so that all ages and next-run times of a pass are measured from the same
        // moment.
        const std::int64_t now = state_.nowMs();
        const std::vector<Pairing>& pairings = state_.pairings().state();
        const std::map<std::string, ScheduleRuntime>& runtimes = state_.scheduleRuntime().value();

        // Every row shows its pairing's status: the controllers not made yet
        // are made together. Should that fail, each is tried alone below.
        logFailures(lcHome, "reading the pairings' statuses", [&] {
            std::vector<std::string> ids;
            ids.reserve(pairings.size());
            for (const Pairing& pairing : pairings)
                ids.push_back(pairing.id);
            state_.controllers().prepare(ids);
        });

        std::map<std::string, PairingStatus> statuses;
        std::vector<Row> next;
        next.reserve(pairings.size());
        for (const Pairing& pairing : pairings) {
            // The map keeps the status for the summary sentence below, which thus counts the very
            // statuses the rows show. The reference stays good while more are added, since
            // std::map does not move its entries.
            const PairingStatus& status =
                statuses.emplace(pairing.id, statusOf(state_, pairing.id)).first->second;
            const auto runtime = runtimes.find(pairing.id);
            const PairingStatusLine line = pairingStatusLine(
                pairing, status, state_.conflicts().countFor(pairing.id), texts, now);
            const auto* idle = std::get_if<StatusIdle>(&status);
            Row row;
            row.pairingId = QString::fromStdString(pairing.id);
            row.name = QString::fromStdString(pairing.name);
            row.arrow = arrowOf(pairing.direction);
            row.route = routeOf(pairing, state_.accounts());
            row.schedule = desktopScheduleText(
                pairing, runtime == runtimes.end() ? nullptr : &runtime->second, texts, now);
            // The length is passed along, so the role's name need not end in a zero byte.
            row.statusRole = QString::fromLatin1(line.colorRole.data(),
                                                 static_cast<qsizetype>(line.colorRole.size()));
            row.statusLabel = line.label;
            row.statusDetail = line.detail.value_or(QString());
            // Only an idle status with a report gives an age. In every other case, such as during
            // a run or before the first one, lastSync stays empty.
            if (idle != nullptr && idle->lastReport)
                row.lastSync = relativeSyncAge(idle->lastReport->startedAtMs, texts, now);
            row.paused = pairing.paused;
            const auto* syncing = std::get_if<StatusSyncing>(&status);
            // Asked for each row, also without a run, so that the pacer learns with kNone that the
            // pairing has no progress now. Its callback is scheduleRecompute (see the member), so
            // a value it brings up later arrives through an ordinary pass.
            row.progress = pace_.shown(
                row.pairingId, syncing ? byteFraction(syncing->bytesDone, syncing->bytesTotal)
                                       : ProgressPace::kNone);
            next.push_back(std::move(row));
        }
        takeRows(std::move(next));

        const auto& counts = state_.conflicts().state();
        // The start value fixes the type of the sum, hence the explicit 64-bit zero. Counts of 2
        // and 1 give 3, the number put into the warning; a sum of 0 leaves the warning empty.
        const std::int64_t conflicts =
            std::accumulate(counts.begin(), counts.end(), std::int64_t{0},
                            [](std::int64_t sum, const auto& entry) { return sum + entry.second; });
        const QString subtitle =
            pairings.empty()
                ? texts.nothingConfiguredYet()
                : pairingSummarySentence(
                      pairings, [&](const Pairing& p) { return statuses.at(p.id); }, texts);
        const QString warning = conflicts > 0 ? texts.conflictsNeedReview(conflicts) : QString();
        // The namespace is spelled out because the member nextRunLine() hides the free function of
        // the same name here.
        const QString nextRun = wendlemark::nextRunLine(runtimes, texts, now).value_or(QString());
        // The three texts share one signal, so they are all stored before it is emitted and a
        // reader never gets a mix of old and new. A changed row count is announced by takeRows().
        if (subtitle != subtitle_ || warning != warning_ || nextRun != nextRunLine_) {
            subtitle_ = subtitle;
            warning_ = warning;
            nextRunLine_ = nextRun;
            emit summaryChanged();
        }
    });
}

// Turns rows_ into `next` by single steps a view can follow. Shown A B C, wanted C A D: B is
// removed, leaving A C; C moves up to 0, giving C A; A is in place; D is not found and is inserted
// at 2. This relies on an id occurring once per list.
void PairingsViewModel::takeRows(std::vector<Row> next) {
    const int countBefore = count();
    // Rows whose pairing went, from the end so the indexes stay valid.
    for (int i = count() - 1; i >= 0; --i) {
        const bool kept = std::any_of(next.begin(), next.end(), [&](const Row& row) {
            return row.pairingId == rows_[static_cast<std::size_t>(i)].pairingId;
        });
        if (!kept) {
            // Views must hear of a step before rows_ changes and again after it, so each change of
            // the list stands between its own begin and end call.
            beginRemoveRows({}, i, i);
            rows_.erase(rows_.begin() + i);
            endRemoveRows();
        }
    }
    // Then each target position in turn: the row already there, one moved up
    // from further down, or a new one.
    for (int target = 0; target < static_cast<int>(next.size()); ++target) {
        const QString& id = next[static_cast<std::size_t>(target)].pairingId;
        int at = target;
        // Searching from `target` is enough: the positions before it already hold their final
        // rows.
        while (at < count() && rows_[static_cast<std::size_t>(at)].pairingId != id)
            ++at;
        if (at == count()) {
            beginInsertRows({}, target, target);
            rows_.insert(rows_.begin() + target, next[static_cast<std::size_t>(target)]);
            endInsertRows();
            // The inserted row is already the new one, so there is nothing left to compare.
            continue;
        }
        if (at != target) {
            // Rows only ever move up (at > target), so the destination is simply the index the row
            // will have. Qt counts it before the move, which would make a downward move off by
            // one.
            beginMoveRows({}, at, at, {}, target);
            Row moved = std::move(rows_[static_cast<std::size_t>(at)]);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + target, std::move(moved));
            endMoveRows();
        }
        Row& row = rows_[static_cast<std::size_t>(target)];
        // Reached by rows that stayed and rows that moved. The comparison covers every field of
        // Row, and dataChanged names no roles, so a view reads all of them again.
        if (!(row == next[static_cast<std::size_t>(target)])) {
            row = std::move(next[static_cast<std::size_t>(target)]);
            emit dataChanged(index(target), index(target));
        }
    }
    // `count` is announced through summaryChanged too. One row removed and another inserted leaves
    // the number as it was and emits nothing here.
    if (count() != countBefore)
        emit summaryChanged();
}

}  // namespace wendlemark
