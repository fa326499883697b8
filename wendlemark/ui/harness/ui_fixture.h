// The world the screens see in Qt Quick tests and screenshots, played by
// the test: the real application state (AppState) over a temporary database,
// with an in-memory keychain, a scripted sync runner, manual timers on the
// fixture's clock and silent notifications; the module Wendlemark.State over
// it; the catalogue, the theme's system appearance, the running version and
// what the automatic update check answers, and the addresses opened in the
// browser (captured, never opened). QML reaches it as the singleton Harness
// of the module Wendlemark.Harness.
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>

#include "data/app_database.h"
#include "state/conflict_row_value.h"
#include "testing/scripted_runner.h"
#include "ui/bridge/detail/run_history_model.h"
#include "ui/bridge/filters/filter_rule_value.h"
#include "ui/bridge/filters/filter_rules_model.h"
#include "ui/bridge/plan/sync_plan_value.h"
#include "ui/bridge/shared/account_value.h"
#include "ui/bridge/shared/pairing_status_value.h"
#include "ui/bridge/shared/pairing_value.h"
#include "ui/bridge/shared/schedule_runtime_value.h"

class QQmlEngine;
class QQuickItem;
// The declared type's meta-object needs the types its methods name.
Q_MOC_INCLUDE(<QQuickItem>)
Q_MOC_INCLUDE("ui/bridge/shared/root_model.h")

namespace wendlemark {

class AppState;
class FolderAnswers;
class HomeActionsSingleton;
class MemorySecretsBackend;
class RootModel;
class SettingsNotifier;
class StateModule;

namespace testkit {
class ManualTimers;
class SilentNotifications;
class TestHttpsServer;
}  // namespace testkit

class UiFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)
    Q_PROPERTY(int updateChecks READ updateChecks NOTIFY updateChecksChanged)
    Q_PROPERTY(double nowMs READ nowMs WRITE setNow NOTIFY nowChanged)
    // Pages of pushPage whose futures have finished.
    Q_PROPERTY(int pagesPopped READ pagesPopped NOTIFY pagesPoppedChanged)

public:
    // 2024-03-05 10:00 in Berlin.
    static constexpr std::int64_t kStartMs = 1709629200000;

    // throw what opening the temporary database or building the state throws
    explicit UiFixture(QObject* parent = nullptr);
    ~UiFixture() override;

    // Registers the singletons Harness, L10n and those of Wendlemark.State
    // (over this fixture's state) and the kit in `engine`.
    void install(QQmlEngine& engine);

    QStringList openedUrls() const { return openedUrls_; }
    int updateChecks() const { return updateChecks_; }
    int pagesPopped() const { return pagesPopped_; }
    double nowMs() const;
    // Moves the clock; forwards fires the timers that fall due on the way.
    Q_INVOKABLE void setNow(double ms);

    // A root model over the fixture's settings, as a new start of the
    // application would build it (owned by the fixture).
    Q_INVOKABLE wendlemark::RootModel* createRootModel();
    // Back to a first start: no accounts, pairings, reports or credentials,
    // default settings, English, light system appearance, motion on, the
    // clock at kStartMs, version 2.0.1, no newer release, nothing opened;
    // no run under way, and none waiting in the coordinator.
    Q_INVOKABLE void reset();
    // Onboarding completed the way a setup import does it.
    Q_INVOKABLE void completeOnboarding();
    Q_INVOKABLE void setThemeMode(const QString& mode);
    // The interface language setting: "system" or a language code.
    Q_INVOKABLE void setLanguage(const QString& language);
    // The operating system's appearance.
    Q_INVOKABLE void setSystemDark(bool dark);
    Q_INVOKABLE void setMotion(bool on);
    // The running version; empty: the version lookup fails.
    Q_INVOKABLE void setVersion(const QString& version);
    // What the automatic check answers: a newer release, none (empty), or a
    // failure.
    Q_INVOKABLE void setRelease(const QString& version);
    Q_INVOKABLE void setUpdateFails(bool fails);

    // Pushes a page on the newest root model's page stack, as the core's
    // actions do.
    Q_INVOKABLE void pushPage(const QUrl& page, const QVariantMap& properties);

    // Draws the window that shows `item` once more and waits (at most
    // `timeoutMs`) until that frame is out, so that what changed before is
    // laid out and drawn. TestCase.waitForRendering waits for a frame that
    // only comes when something asks for one: on a scene that has nothing
    // left to draw it waits out its whole timeout. False without a window or
    // on timeout.
    Q_INVOKABLE bool waitForFrame(QQuickItem* item, int timeoutMs = 5000);

    // The colour ("#rrggbb") at (x, y) of `item` as its window draws it now.
    // (TestCase.grabImage's images outlive the engine and read as leaks.)
    Q_INVOKABLE QString pixel(QQuickItem* item, int x, int y);
    // The texts of the QR codes in the window that shows `item`, grabbed as
    // it draws now and read in grey as a plain reader reads: dark modules on
    // a light ground only (unlike the scanner's own reading, nothing is
    // swapped).
    Q_INVOKABLE QStringList readCodes(QQuickItem* item);
    // The window's device pixels per logical pixel.
    Q_INVOKABLE double devicePixelRatio(QQuickItem* item);

    // The capture of https addresses (QDesktopServices' URL handler).
    Q_INVOKABLE void captureUrl(const QUrl& url);

    // --- Demo data and runs ------------------------------------------------
    // reset(), then the demo data (ui/harness/demo_data.h) with the clock at
    // kStartMs and its pairings in every status: "photos" idle with a
    // report and open conflicts, "sketches" never synced, "music" syncing
    // (12 of 40, a path), "documents" stopped at the delete guard (14
    // deletes of 30 files), "code" failed, "archive" paused.
    Q_INVOKABLE void loadDemo();
    // Starts a run of the pairing's controller, as "Sync now" does, and
    // waits until it reaches the scripted runner; a run the controller has
    // begun already (one the coordinator asked for by itself) is waited for
    // instead of refused. False when none reached it (refused: paused, runs
    // held, no credentials...).
    Q_INVOKABLE bool startRun(const QString& pairingId);
    // Whether a run or preview of the pairing waits in the scripted runner.
    Q_INVOKABLE bool hasRun(const QString& pairingId);
    // Plays on the pairing's run under way (started when none is): the plan
    // of `total` uploads, `done` of them completed, `path` (when not empty)
    // the one in progress.
    Q_INVOKABLE bool progressRun(const QString& pairingId, int done, int total,
                                 const QString& path);
    // Reports `bytes` moved of the plan's upload number `op` (each of
    // progressRun's uploads holds 1 MiB) on the pairing's run under way.
    Q_INVOKABLE bool moveBytes(const QString& pairingId, int op, double bytes);
    // Ends the run under way with a report ({filesTransferred,
    // bytesTransferred, filesDeleted, durationMs, status, notes}; missing
    // fields 0, ok, none).
    Q_INVOKABLE bool finishRun(const QString& pairingId, const QVariantMap& report);
    // Ends it with a failure of that text, as the worker runner reports one
    // (the status reads "Bad state: " and the text).
    Q_INVOKABLE bool failRun(const QString& pairingId, const QString& message);
    // Stops it at the delete guard: `deletes` remote deletes of
    // `targetFiles` files (plus two uploads).
    Q_INVOKABLE bool stopAtDeleteGuard(const QString& pairingId, int deletes, int targetFiles);
    // Brings the pairing to a PairingStatus map's kind through the runner:
    // syncing {done, total, path}, attention {plan: {deleteCount,
    // targetFileCount}}, error {message}, idle {report} (ends a run under
    // way, or runs one to its end).
    Q_INVOKABLE bool setStatus(const QString& pairingId, const QVariantMap& status);
    // The status value of a PairingStatus map, for screens fed without a
    // controller: syncing {done, total, path, bytesDone, bytesTotal},
    // attention {plan: {deleteCount, targetFileCount}} (that many remote
    // deletes plus two uploads), error {message}, idle {report} (a report
    // map with the SyncReport field names; none when absent). Missing
    // figures are 0; an unknown kind is idle.
    Q_INVOKABLE wendlemark::PairingStatusValue pairingStatus(const QVariantMap& status) const;
    // The plan value of a SyncPlan map, for sheets fed without the core:
    // {ops: [{kind, relPath, sizeBytes}], targetFileCount}; the counts come
    // from the operations. An unknown kind is warned about and uploads.
    Q_INVOKABLE wendlemark::SyncPlanValue syncPlan(const QVariantMap& plan) const;
    // The record values of a Pairing map and an Account map (the records'
    // field names, read as the pairing form's save is), for screens fed
    // without the state; a map the bridge refuses gives the default value.
    Q_INVOKABLE wendlemark::PairingValue pairing(const QVariantMap& pairing) const;
    Q_INVOKABLE wendlemark::AccountValue account(const QVariantMap& account) const;
    // A schedule runtime with the interval timer armed for `nextRunAtMs`.
    Q_INVOKABLE wendlemark::ScheduleRuntimeValue scheduleRuntime(double nextRunAtMs,
                                                                 bool watching) const;
    // A run history of report maps (the SyncReport field names), in the
    // order given, for screens fed without a pairing; the caller's engine
    // owns it.
    Q_INVOKABLE wendlemark::RunHistoryModel* runHistory(const QVariantList& reports) const;
    // The filterRule value of a rule map (the rule's field names, as the
    // rule form saves it); a default value, and a warning, for a map the
    // rule refuses.
    Q_INVOKABLE wendlemark::FilterRuleValue filterRule(const QVariantMap& rule) const;
    // The records a rules model holds, as record maps ({id, pairingId,
    // position, rule}), for tests to read and to send back changed.
    Q_INVOKABLE QVariantList filterRuleMaps(const wendlemark::FilterRulesModel* rules) const;
    // The next removal of a pairing fails (its sync index cannot be opened)
    // and the pairing stays.
    Q_INVOKABLE void failNextPairingRemoval();

    // --- Plan dialogs ------------------------------------------------------
    // The run requests the pairing's runs have made so far, oldest first:
    // {previewOnly, approvedDeleteCount (undefined when none)}.
    Q_INVOKABLE QVariantList runRequests(const QString& pairingId) const;
    // Plays a plan of `uploads` uploads on the pairing's run under way (a
    // preview's) and ends it without a report. False when none is under way.
    Q_INVOKABLE bool endRunWithPlan(const QString& pairingId, int uploads);

    AppState& state() { return *state_; }
    SettingsNotifier& settings();
    testkit::ScriptedRunner& runner() { return *runner_; }
    MemorySecretsBackend& keychain() { return *keychain_; }

    // Accounts view.
    // Whether the keychain holds the item of that account.
    Q_INVOKABLE bool keychainHolds(const QString& accountId) const;
    // While on, every keychain operation fails as an unreachable keychain
    // does (reset() does not turn it off).
    Q_INVOKABLE void setKeychainFails(bool fails);
    // While on, keychain reads wait, as for a keychain that asks to be
    // unlocked first; turning it off (and reset()) answers them in turn.
    Q_INVOKABLE void holdKeychainReads(bool held);
    // Whether a read of that account's item waits.
    Q_INVOKABLE bool keychainReadHeld(const QString& accountId) const;
    // Stores the account ({id, label, kind, settings}) without a keychain
    // item and reloads the accounts, as a setup import on a new device
    // leaves one.
    Q_INVOKABLE void storeImportedAccount(const QVariantMap& account);

    // Activity view.
    // Records a finished run of a pairing as the sync controller does (the
    // report's startedAtMs, durationMs, filesTransferred, filesDeleted and
    // status; the rest empty) and announces the new activity.
    Q_INVOKABLE void addReport(const QString& pairingId, const QVariantMap& report);
    // --- Account and pairing forms ------------------------------------------
    // The value of an environment variable, "" when unset (the test servers'
    // addresses).
    Q_INVOKABLE QString environment(const QString& name) const;
    // The SHA-256 (hex) of an account's keychain item, "" when there is none:
    // tells a rewrite apart without the item's text reaching the test.
    Q_INVOKABLE QString keychainDigest(const QString& accountId) const;
    // While on, the database refuses every new account row (a trigger).
    Q_INVOKABLE void failAccountInserts(bool on);
    // The answer of the next choose-folder dialog: a path, or "" for a
    // cancelled dialog (the default).
    Q_INVOKABLE void answerNextFolder(const QString& path);
    Q_INVOKABLE int foldersAsked() const;
    // The folder the last folder dialog was asked to start in.
    Q_INVOKABLE QString lastFolderStart() const;
    // --- Pairing detail screen ---------------------------------------------
    // An open conflict of the pairing, as a run records one (device
    // "laptop"); the counts are read again. The row as the detail page
    // lists it.
    Q_INVOKABLE wendlemark::ConflictRowValue addConflict(const QString& pairingId,
                                                         const QString& relPath,
                                                         const QString& conflictRelPath);
    // The rows (a list<conflictRow>) of conflictRow values and maps {id,
    // relPath, conflictRelPath} (missing fields 0 and ""), in the order
    // given, for screens fed without a pairing. A variant: Qt 6.4's qmllint
    // reads a method's list answer as one value of the list's type.
    Q_INVOKABLE QVariant conflictRows(const QVariantList& rows) const;
    // "resolution@time" of a resolved conflict, "" while it is open.
    Q_INVOKABLE QString conflictResolution(double conflictId);
    // Pairing id -> number of open conflicts as the state counts them; no
    // entry at 0.
    Q_INVOKABLE QVariantMap openConflictCounts() const;
    // A folder of the fixture for a page's local files, and a file of
    // `size` bytes below it, last modified at `modifiedMs`.
    Q_INVOKABLE QString detailFolder();
    Q_INVOKABLE void writeDetailFile(const QString& relPath, double size, double modifiedMs);

signals:
    void openedUrlsChanged();
    void updateChecksChanged();
    void nowChanged();
    void pagesPoppedChanged();

private:
    testkit::ScriptedRunner::Call* openRun(const QString& pairingId);
    testkit::ScriptedRunner::Call* runOf(const QString& pairingId);
    void restoreIndex();

    QTemporaryDir dir_;
    std::unique_ptr<AppDatabase> database_;
    std::shared_ptr<MemorySecretsBackend> keychain_;
    std::unique_ptr<testkit::SilentNotifications> notifications_;
    std::unique_ptr<testkit::ScriptedRunner> runner_;
    std::shared_ptr<testkit::ManualTimers> timers_;
    std::shared_ptr<HomeActionsSingleton> homeActions_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<StateModule> module_;
    QStringList openedUrls_;
    int updateChecks_ = 0;
    int pagesPopped_ = 0;
    QPointer<RootModel> newestModel_;
    QString version_ = QStringLiteral("2.0.1");
    QString release_;
    bool updateFails_ = false;
    bool indexBroken_ = false;

    // --- Account and pairing forms ---
    std::shared_ptr<FolderAnswers> folderAnswers_;

    // --- Home screen (pairings) -------------------------------------------
public:
    // The runs the scripted runner was asked for since the last reset.
    Q_INVOKABLE int runnerCalls() const;

    // --- Setup file dialogs ------------------------------------------------
    // Open and save dialogs of setup files take the queued answers in turn;
    // with none queued, a dialog fails as unavailable (as without a host).
    // reset() empties the queue and cancels the dialogs held open.
    Q_PROPERTY(int filesAsked READ filesAsked NOTIFY fileDialogsChanged)
    // Dialogs held open, waiting for answerHeldFile.
    Q_PROPERTY(int filesHeld READ filesHeld NOTIFY fileDialogsChanged)
    // The last dialog asked: {kind: "open" or "save", label (the type
    // group's), extensions, suggestedName ("" for open)}; empty before any.
    Q_PROPERTY(QVariantMap lastFileDialog READ lastFileDialog NOTIFY fileDialogsChanged)

public:
    // The answer of the next dialog: a path, or "" for a cancelled dialog.
    Q_INVOKABLE void answerNextFile(const QString& path);
    // The next dialog stays open (its future pending) until answerHeldFile.
    Q_INVOKABLE void holdNextFile();
    // Answers the oldest dialog held open: a path, or "" (cancelled). False
    // when none is held.
    Q_INVOKABLE bool answerHeldFile(const QString& path);
    int filesAsked() const;
    int filesHeld() const;
    QVariantMap lastFileDialog() const;

signals:
    void fileDialogsChanged();

public:
    // --- Onboarding -----------------------------------------------------------
    // While on, the database refuses every write of the settings row (a
    // trigger); reset() turns it off.
    Q_INVOKABLE void failSettingsWrites(bool on);
    // Writes `text` (UTF-8) to the file `name` in the fixture's folder of
    // setup files; its path.
    Q_INVOKABLE QString writeSetupFile(const QString& name, const QString& text);
    // Takes every permission from a file (or gives read and write back).
    Q_INVOKABLE bool setFileReadable(const QString& path, bool readable);
    // Whether the process reads files whatever their permission bits (root).
    Q_INVOKABLE bool readsEveryFile() const;
    // The stored setup as a digest of its tables (accounts, pairings,
    // filters, settings): tells a change apart.
    Q_INVOKABLE QString storedDigest();
    // --- Settings section ---------------------------------------------------
public:
    // From now on the update checks fetch their manifest over HTTPS from a
    // server on 127.0.0.1 made for the fixture (its certificate trusted),
    // naming `version` as the newest release; "" makes it answer 500.
    // reset() goes back to the answers of setVersion/setRelease.
    Q_INVOKABLE void serveManifest(const QString& version);
    // Manifest requests the server has answered since it started.
    Q_INVOKABLE int manifestRequests() const;
    // While on, opening an address in the browser fails (nothing is
    // captured); reset() turns it off.
    Q_INVOKABLE void setUrlOpenFails(bool fails);
    // The clipboard's text.
    Q_INVOKABLE QString clipboardText() const;
    // While on, reading the package information (the running version)
    // fails; reset() turns it off. The build label, once read, stays.
    Q_INVOKABLE void failPackageInfo(bool fails);

private:
    std::unique_ptr<testkit::TestHttpsServer> manifestServer_;
    QString servedVersion_;
    bool serving_ = false;
    bool packageFails_ = false;
    // --- Account form: stopping a connection test --------------------------
public:
    // A loopback port whose connections the kernel takes and nobody answers
    // (it listens and never accepts): a test against it waits until stopped.
    // The same port until the fixture goes.
    Q_INVOKABLE int silentPort();
    // The state's worker threads still running (a stopped test's is joined).
    Q_INVOKABLE int runningWorkers() const;

private:
    std::shared_ptr<const int> silentSocket_;
    int silentPort_ = 0;
};

// The singleton Harness: the fixture whose install() ran last. Declared
// through this wrapper: a type that can be made without arguments would be
// made anew for each engine instead.
struct HarnessSingleton {
    Q_GADGET
    QML_FOREIGN(wendlemark::UiFixture)
    QML_NAMED_ELEMENT(Harness)
    QML_SINGLETON

public:
    static UiFixture* create(QQmlEngine* engine, QJSEngine* js);
};

}  // namespace wendlemark
