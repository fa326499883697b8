// The fixture's sync runs, played through the scripted runner: started as
// "Sync now" starts them, then moved on, ended, failed or stopped at the
// delete guard by the test, as the worker runner would report it.
//
// Main thread only.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "testing/scripted_runner.h"

namespace wendlemark {

class FixtureWorld;

class FixtureRuns {
public:
    explicit FixtureRuns(FixtureWorld& world);

    // Starts a run of the pairing's controller, as "Sync now" does, and
    // waits until it reaches the scripted runner; a run the controller has
    // begun already (one the coordinator asked for by itself) is waited for
    // instead of refused. False when none reached it (refused: paused, runs
    // held, no credentials...).
    bool startRun(const QString& pairingId);
    // Whether a run or preview of the pairing waits in the scripted runner.
    bool hasRun(const QString& pairingId);
    // Plays on the pairing's run under way (started when none is): the plan
    // of `total` uploads, `done` of them completed, `path` (when not empty)
    // the one in progress.
    bool progressRun(const QString& pairingId, int done, int total, const QString& path);
    // Reports `bytes` moved of the plan's upload number `op` (each of
    // progressRun's uploads holds 1 MiB) on the pairing's run under way.
    bool moveBytes(const QString& pairingId, int op, double bytes);
    // Ends the run under way with a report ({filesTransferred,
    // bytesTransferred, filesDeleted, durationMs, status, notes}; missing
    // fields 0, ok, none).
    bool finishRun(const QString& pairingId, const QVariantMap& report);
    // Ends it with a failure of that text, as the worker runner reports one
    // (the status reads "Bad state: " and the text).
    bool failRun(const QString& pairingId, const QString& message);
    // Stops it at the delete guard: `deletes` remote deletes of
    // `targetFiles` files (plus two uploads).
    bool stopAtDeleteGuard(const QString& pairingId, int deletes, int targetFiles);
    // Brings the pairing to a PairingStatus map's kind through the runner:
    // syncing {done, total, path}, attention {plan: {deleteCount,
    // targetFileCount}}, error {message}, idle {report} (ends a run under
    // way, or runs one to its end).
    bool setStatus(const QString& pairingId, const QVariantMap& status);
    // Plays a plan of `uploads` uploads on the pairing's run under way (a
    // preview's) and ends it without a report. False when none is under way.
    bool endRunWithPlan(const QString& pairingId, int uploads);

    // The run requests the pairing's runs have made so far, oldest first:
    // {previewOnly, approvedDeleteCount (undefined when none)}.
    QVariantList runRequests(const QString& pairingId) const;
    // The runs the scripted runner was asked for since the last reset.
    int runnerCalls() const;

    // The demo's runs (ui/harness/demo_data.h) on its stored data: "music"
    // syncing, "documents" stopped at the delete guard, "code" failed.
    // False when one could not be played.
    bool playDemo();

    // No run under way, and none waiting in the coordinator: the controllers
    // are discarded (cancelling their runs) and the runner forgets its calls.
    void reset();

private:
    testkit::ScriptedRunner::Call* openRun(const QString& pairingId);
    testkit::ScriptedRunner::Call* runOf(const QString& pairingId);

    FixtureWorld& world_;
};

}  // namespace wendlemark
