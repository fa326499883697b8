#include "ui/harness/fixture_runs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "testing/manual_timers.h"
#include "ui/harness/demo_data.h"
#include "ui/harness/fixture_values.h"
#include "ui/harness/fixture_world.h"
#include "util/errors.h"

namespace wendlemark {

using fixture_values::guardedPlan;
using fixture_values::upload;
using fixture_values::whole;

namespace {

// Turns the event loop until `done`, for at most five seconds.
bool settleUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

FixtureRuns::FixtureRuns(FixtureWorld& world) : world_(world) {}

testkit::ScriptedRunner::Call* FixtureRuns::runOf(const QString& pairingId) {
    const std::string id = pairingId.toStdString();
    auto& calls = world_.runner().calls;
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if ((*it)->request.pairing.pairingId == id && !(*it)->closed)
            return it->get();
    }
    return nullptr;
}

testkit::ScriptedRunner::Call* FixtureRuns::openRun(const QString& pairingId) {
    if (auto* call = runOf(pairingId))
        return call;
    return startRun(pairingId) ? runOf(pairingId) : nullptr;
}

bool FixtureRuns::hasRun(const QString& pairingId) {
    return runOf(pairingId) != nullptr;
}

bool FixtureRuns::startRun(const QString& pairingId) {
    AppState& state = world_.state();
    if (state.pairings().find(pairingId.toStdString()) == nullptr) {
        qWarning() << "No pairing" << pairingId << "to run";
        return false;
    }
    if (runOf(pairingId) != nullptr)
        return true;
    const std::string id = pairingId.toStdString();
    SyncControllerRegistry& controllers = state.controllers();
    // The coordinator starts runs of its own (a watched pairing when its
    // watch is armed, an interval already due), and one of them may still be
    // reading its credentials: the controller would refuse a second run, so
    // that one is waited for and played instead.
    if (!controllers.controller(id).isRunning())
        (void)controllers.controller(id).syncNow();
    // The run reaches the runner once the credentials are read; a refusal or
    // a failure before the runner leaves the controller idle.
    settleUntil([&] {
        if (runOf(pairingId) != nullptr)
            return true;
        const SyncController* controller = controllers.find(id);
        return controller == nullptr || !controller->isRunning();
    });
    return runOf(pairingId) != nullptr;
}

bool FixtureRuns::progressRun(const QString& pairingId, int done, int total, const QString& path) {
    auto* call = openRun(pairingId);
    if (call == nullptr)
        return false;
    std::vector<SyncOp> ops;
    for (int i = 0; i < total; ++i)
        ops.push_back(upload(i));
    call->listener.onEvent(PlanReady{SyncPlan(ops, total)});
    for (int i = 0; i < done && i < total; ++i)
        call->listener.onEvent(OpCompleted{ops[static_cast<std::size_t>(i)]});
    if (!path.isEmpty())
        call->listener.onEvent(
            OpStarted{SyncOp{OpKind::upload, path.toStdString(), 8'388'608, std::nullopt}});
    return true;
}

bool FixtureRuns::moveBytes(const QString& pairingId, int op, double bytes) {
    auto* call = runOf(pairingId);
    if (call == nullptr)
        return false;
    call->listener.onEvent(OpProgress{upload(op), static_cast<std::int64_t>(bytes)});
    return true;
}

bool FixtureRuns::finishRun(const QString& pairingId, const QVariantMap& fields) {
    auto* call = openRun(pairingId);
    if (call == nullptr)
        return false;
    SyncReport report;
    report.pairingId = pairingId.toStdString();
    report.startedAtMs = world_.timers().nowMs() - whole(fields, "durationMs");
    report.durationMs = whole(fields, "durationMs");
    report.filesTransferred = whole(fields, "filesTransferred");
    report.bytesTransferred = whole(fields, "bytesTransferred");
    report.filesDeleted = whole(fields, "filesDeleted");
    report.status =
        syncStatusFromName(
            fields.value(QStringLiteral("status"), QStringLiteral("ok")).toString().toStdString())
            .value_or(SyncStatus::ok);
    for (const QVariant& note : fields.value(QStringLiteral("notes")).toList())
        report.notes.push_back(note.toString().toStdString());
    call->listener.onEvent(CycleCompleted{report});
    call->closed = true;
    call->listener.onDone();
    return true;
}

bool FixtureRuns::failRun(const QString& pairingId, const QString& message) {
    auto* call = openRun(pairingId);
    if (call == nullptr)
        return false;
    // As the worker runner reports a failure inside the run.
    call->listener.onError(StateError(message.toStdString()));
    call->closed = true;
    call->listener.onDone();
    return true;
}

bool FixtureRuns::stopAtDeleteGuard(const QString& pairingId, int deletes, int targetFiles) {
    auto* call = openRun(pairingId);
    if (call == nullptr)
        return false;
    call->listener.onEvent(NeedsAttention{guardedPlan(deletes, targetFiles)});
    call->closed = true;
    call->listener.onDone();
    return true;
}

bool FixtureRuns::setStatus(const QString& pairingId, const QVariantMap& status) {
    const QString kind = status.value(QStringLiteral("kind")).toString();
    if (kind == u"syncing")
        return progressRun(pairingId, static_cast<int>(whole(status, "done")),
                           static_cast<int>(whole(status, "total")),
                           status.value(QStringLiteral("path")).toString());
    if (kind == u"attention") {
        const QVariantMap plan = status.value(QStringLiteral("plan")).toMap();
        return stopAtDeleteGuard(pairingId, static_cast<int>(whole(plan, "deleteCount")),
                                 static_cast<int>(whole(plan, "targetFileCount")));
    }
    if (kind == u"error")
        return failRun(pairingId, status.value(QStringLiteral("message")).toString());
    if (kind == u"idle")
        return finishRun(pairingId, status.value(QStringLiteral("report")).toMap());
    qWarning() << "Unknown status kind" << kind;
    return false;
}

bool FixtureRuns::endRunWithPlan(const QString& pairingId, int uploads) {
    auto* call = runOf(pairingId);
    if (call == nullptr)
        return false;
    std::vector<SyncOp> ops;
    for (int i = 0; i < uploads; ++i)
        ops.push_back(upload(i));
    call->listener.onEvent(PlanReady{SyncPlan(ops, uploads)});
    call->closed = true;
    call->listener.onDone();
    return true;
}

QVariantList FixtureRuns::runRequests(const QString& pairingId) const {
    QVariantList requests;
    for (const auto& call : world_.runner().calls) {
        const SyncRunRequest& request = call->request;
        if (request.pairing.pairingId != pairingId.toStdString())
            continue;
        requests.append(QVariantMap{
            {QStringLiteral("previewOnly"), request.previewOnly},
            {QStringLiteral("approvedDeleteCount"),
             request.approvedDeleteCount
                 ? QVariant(static_cast<double>(*request.approvedDeleteCount))
                 : QVariant()},
        });
    }
    return requests;
}

int FixtureRuns::runnerCalls() const {
    return static_cast<int>(world_.runner().calls.size());
}

bool FixtureRuns::playDemo() {
    return progressRun(QString::fromLatin1(demo::kSyncing), 12, 40,
                       QStringLiteral("Albums/Northern Lights/07 - Aurora.flac")) &&
           stopAtDeleteGuard(QString::fromLatin1(demo::kAttention), 14, 30) &&
           startRun(QString::fromLatin1(demo::kError)) &&
           failRun(QString::fromLatin1(demo::kError),
                   QStringLiteral("HttpError: 401 Bad credentials"));
}

void FixtureRuns::reset() {
    AppState& state = world_.state();
    // Runs under way are cancelled with their controllers.
    std::vector<QPointer<SyncController>> discarded;
    for (const std::string& id : state.controllers().ids())
        discarded.emplace_back(state.controllers().find(id));
    state.controllers().invalidateAll();
    world_.runner().calls.clear();
    // A discarded controller cancels its run only once it is deleted, and
    // the coordinator's chain waits for that run until then: a run that the
    // data stored next asks for by itself would wait behind it and start
    // later, in the middle of a test, on data the test has played already.
    for (const QPointer<SyncController>& controller : discarded) {
        if (controller)
            QCoreApplication::sendPostedEvents(controller, QEvent::DeferredDelete);
    }
    const QFuture<void> idle = state.coordinator().whenIdle();
    if (!settleUntil([&] { return idle.isFinished(); }))
        qWarning() << "The runs of the data before did not end";
    // A scheduled request that ended so reported its cancellation on the
    // pairing, through a controller made for it: that goes too.
    state.controllers().invalidateAll();
}

}  // namespace wendlemark
