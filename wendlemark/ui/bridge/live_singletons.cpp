/*
 * Keeps live values for QML in step with the state. Status and Schedules hold one object per
 * pairing, made when first asked for; a signal from the controllers or the schedule cell makes the
 * objects concerned take() their value anew and announce it. Activity has no such objects: it
 * marks its list stale on a change and converts it at the next read, while its counts are asked
 * from the database at each call.
 */
#include "ui/bridge/live_singletons.h"

#include <QDebug>
#include <cmath>
#include <set>
#include <utility>

#include "state/app_state.h"
#include "ui/bridge/js_callback.h"
#include "ui/bridge/state_maps.h"
#include "ui/bridge/stored_pairing_objects.h"

namespace wendlemark {

namespace maps = state_maps;

// --- Status ------------------------------------------------------------------

PairingStatusObject::PairingStatusObject(AppState& state, QString pairingId, QObject* parent)
    : QObject(parent), state_(state), pairingId_(std::move(pairingId)) {
    // A status that cannot be read throws out of the constructor, so no object comes into being
    // without a value. Later reads in take() log the failure instead.
    const PairingStatus& status =
        state_.controllers().controller(pairingId_.toStdString()).status();
    value_ = PairingStatusValue(status);
    takeProgress(status);
}

void PairingStatusObject::take() {
    try {
        // A controller made afresh reads the newest report.
        const PairingStatus& status =
            state_.controllers().controller(pairingId_.toStdString()).status();
        value_ = PairingStatusValue(status);
        // Comes after value_ is set, because it may emit progressChanged: a handler that also
        // reads `value` then finds the new status.
        takeProgress(status);
    } catch (...) {
        qWarning().noquote() << "The status of a pairing cannot be read:"
                             << QString::fromStdString(errorText(std::current_exception()));
        // The last value that could be read stays on show, and nothing is announced.
        return;
    }
    // Emitted after every successful read, without comparing with the value before.
    emit valueChanged();
}

void PairingStatusObject::takeProgress(const PairingStatus& status) {
    const auto* syncing = std::get_if<StatusSyncing>(&status);
    const double next =
        pace_.shown(pairingId_, syncing ? byteFraction(syncing->bytesDone, syncing->bytesTotal)
                                        : ProgressPace::kNone);
    // The pacer may answer with the number already shown; stopping here keeps bindings from
    // running for nothing.
    if (next == progress_)
        return;
    progress_ = next;
    emit progressChanged();
}

StatusSingleton::StatusSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), objects_(this, [&state](const std::string& id) {
          // throw the lastReport read
          return std::make_unique<PairingStatusObject>(state, QString::fromStdString(id));
      }) {
    discardRemovedPairings(this, state_, objects_);
    SyncControllerRegistry& controllers = state_.controllers();
    connect(&controllers, &SyncControllerRegistry::statusChanged, this,
            [this](const QString& pairingId) {
                // Null when nobody has asked for this pairing's status yet. Nothing is lost then,
                // as a new object reads the current status when it is made.
                if (PairingStatusObject* object = objects_.find(pairingId.toStdString()))
                    object->take();
            });
    // A discarded controller (a setup import) is made afresh with the newest
    // stored report.
    connect(&controllers, &SyncControllerRegistry::revisionChanged, this, [this] {
        for (const std::string& id : objects_.ids()) {
            // take() asks the registry for the pairing's controller, so an object whose pairing is
            // no longer stored is passed over.
            if (state_.pairings().find(id) != nullptr)
                objects_.find(id)->take();
        }
    });
}

PairingStatusObject* StatusSingleton::of(const QString& pairingId) {
    return storedPairingObject(state_, objects_, pairingId);
}

// --- Schedules ---------------------------------------------------------------

PairingScheduleObject::PairingScheduleObject(AppState& state, QString pairingId, QObject* parent)
    : QObject(parent), state_(state), pairingId_(std::move(pairingId)), value_(read()) {}

// Also called from the constructor's initialiser list to fill value_, so state_ and pairingId_
// must stay declared before value_. A pairing without an entry in the cell gives a value made from
// nullopt.
ScheduleRuntimeValue PairingScheduleObject::read() const {
    const auto& runtimes = state_.scheduleRuntime().value();
    const auto it = runtimes.find(pairingId_.toStdString());
    return ScheduleRuntimeValue(it == runtimes.end() ? std::nullopt
                                                     : std::optional<ScheduleRuntime>(it->second));
}

void PairingScheduleObject::take() {
    ScheduleRuntimeValue next = read();
    // The cell announces its map as a whole, so each object is asked at every change. The
    // comparison lets only those speak whose own entry differs.
    if (next == value_)
        return;
    value_ = std::move(next);
    emit valueChanged();
}

SchedulesSingleton::SchedulesSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), objects_(this, [&state](const std::string& id) {
          return std::make_unique<PairingScheduleObject>(state, QString::fromStdString(id));
      }) {
    discardRemovedPairings(this, state_, objects_);
    connect(&state_.scheduleRuntime(), &DerivedCell::changed, this, [this] {
        for (const std::string& id : objects_.ids())
            objects_.find(id)->take();
    });
}

PairingScheduleObject* SchedulesSingleton::of(const QString& pairingId) {
    return storedPairingObject(state_, objects_, pairingId);
}

// --- Activity ----------------------------------------------------------------

ActivitySingleton::ActivitySingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state) {
    connect(&state_.recentActivity(), &DerivedCell::changed, this, [this] { take(); });
    connect(&state_.activityRevision(), &ActivityRevisionNotifier::changed, this,
            &ActivitySingleton::revisionChanged);
}

void ActivitySingleton::take() {
    // Marked before the signal, since a handler may call recent() at once and would otherwise get
    // the old list.
    recentStale_ = true;
    emit recentChanged();
}

QVariantList ActivitySingleton::recent() const {
    // Several changes without a read in between cost one conversion. The flag is cleared only
    // after the conversion, so one that throws is tried again at the next read.
    if (recentStale_) {
        recent_ = maps::toList(recentReports());
        recentStale_ = false;
    }
    return recent_;
}

const std::vector<PairingReport>& ActivitySingleton::recentReports() const {
    return state_.recentActivity().value();
}

std::int64_t ActivitySingleton::runsInThreeDays() const {
    return state_.recentActivity().runsInThreeDays();
}

double ActivitySingleton::revision() const {
    // A double holds whole numbers exactly up to 2^53, far beyond what a counter of changes
    // reaches.
    return static_cast<double>(state_.activityRevision().state());
}

void ActivitySingleton::refresh() {
    state_.activityRevision().refresh();
}

QVariantMap ActivitySingleton::countsSince(double sinceMs) {
    return resultOf([&] {
        // The floor makes a fractional time from QML whole before wholeNumber takes it: 1500.7
        // becomes 1500.
        const auto counts = state_.database().reportCountsSince(
            maps::wholeNumber(QVariant(std::floor(sinceMs)), "sinceMs"));
        // Adds one set of counts to a map, which may already hold some; a key not there yet counts
        // as 0. It walks the list of names, not `byStatus`, so that statuses without reports get
        // their 0 too.
        auto tally = [](const std::map<SyncStatus, std::int64_t>& byStatus, QVariantMap& into) {
            double total = 0;
            for (std::size_t i = 0; i < kSyncStatusNames.size(); ++i) {
                // Needs the enum's values to run from 0 in the order of kSyncStatusNames.
                const auto status = static_cast<SyncStatus>(i);
                const auto it = byStatus.find(status);
                const double n = it == byStatus.end() ? 0.0 : static_cast<double>(it->second);
                const QString key = QString::fromUtf8(toName(status).data());
                into.insert(key, into.value(key).toDouble() + n);
                total += n;
            }
            into.insert(QStringLiteral("total"),
                        into.value(QStringLiteral("total")).toDouble() + total);
        };
        QVariantMap all;
        QVariantMap byPairing;
        // Puts the zeros in first, so that without any report the keys are still there. With ok 2
        // and failed 1 for one pairing and ok 1 for another, `all` ends as ok 3, failed 1, the
        // others 0, total 4.
        tally({}, all);
        for (const auto& [pairingId, byStatus] : counts) {
            QVariantMap one;
            tally(byStatus, one);
            tally(byStatus, all);
            byPairing.insert(maps::text(pairingId), one);
        }
        all.insert(QStringLiteral("byPairing"), byPairing);
        return all;
    });
}

QVariantMap ActivitySingleton::countSince(double sinceMs) {
    return resultOf([&] {
        // Rounds the time down just as countsSince does, so both count from the same moment.
        return QVariant(static_cast<double>(state_.database().reportCountSince(
            maps::wholeNumber(QVariant(std::floor(sinceMs)), "sinceMs"))));
    });
}

}  // namespace wendlemark
