// The world the screens see in Qt Quick tests and screenshots, played by
// the test. QML reaches it as the singleton Harness of the module
// Wendlemark.Harness; C++ (the screenshots, the benchmarks) as this class.
//
// The fixture is a surface over parts, each of which plays one side of the
// world and says in its header what its hooks do:
//   fixture_world.h                 the state, database, keychain, runner,
//                                   timers and module every part shares
//   fixture_clock_and_appearance.h  the clock, theme, language and motion
//   fixture_runs.h                  sync runs played through the runner
//   fixture_keychain.h              the keychain's items and failures
//   fixture_storage.h               records and files stored, and refusals
//   fixture_file_dialogs.h          the folder and setup file dialogs
//   fixture_updates.h               the running version and the releases
//   fixture_pages.h                 root models and the pages pushed
//   fixture_frames.h                what a window draws
//   fixture_values.h                values made from maps
//   fixture_shell.h                 the browser, clipboard and environment
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <memory>

#include "ui/harness/fixture_clock_and_appearance.h"
#include "ui/harness/fixture_frames.h"
#include "ui/harness/fixture_keychain.h"
#include "ui/harness/fixture_pages.h"
#include "ui/harness/fixture_runs.h"
#include "ui/harness/fixture_shell.h"
#include "ui/harness/fixture_storage.h"
#include "ui/harness/fixture_values.h"
#include "ui/harness/fixture_world.h"

class QQmlEngine;
class QQuickItem;
// The declared type's meta-object needs the types its methods name.
Q_MOC_INCLUDE(<QQuickItem>)
Q_MOC_INCLUDE("ui/bridge/shared/root_model.h")

namespace wendlemark {

class AppState;
class MemorySecretsBackend;
class RootModel;
class SettingsNotifier;

class UiFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(double nowMs READ nowMs WRITE setNow NOTIFY nowChanged)
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)
    Q_PROPERTY(int updateChecks READ updateChecks NOTIFY updateChecksChanged)
    Q_PROPERTY(int pagesPopped READ pagesPopped NOTIFY pagesPoppedChanged)
    Q_PROPERTY(int filesAsked READ filesAsked NOTIFY fileDialogsChanged)
    Q_PROPERTY(int filesHeld READ filesHeld NOTIFY fileDialogsChanged)
    Q_PROPERTY(QVariantMap lastFileDialog READ lastFileDialog NOTIFY fileDialogsChanged)

public:
    static constexpr std::int64_t kStartMs = FixtureWorld::kStartMs;

    // throw what opening the temporary database or building the state throws
    explicit UiFixture(QObject* parent = nullptr);
    ~UiFixture() override;

    // Registers the singletons Harness, L10n and those of Wendlemark.State
    // (over this fixture's state) and the kit in `engine`.
    void install(QQmlEngine& engine);

    AppState& state() { return world_.state(); }
    SettingsNotifier& settings();
    testkit::ScriptedRunner& runner() { return world_.runner(); }
    MemorySecretsBackend& keychain() { return world_.keychain(); }

    // Back to a first start: no accounts, pairings, reports or credentials,
    // default settings, English, light system appearance, motion on, the
    // clock at kStartMs, version 2.0.1, no newer release, nothing opened or
    // asked; no run under way, and none waiting in the coordinator.
    Q_INVOKABLE void reset();
    // reset(), then the demo data (ui/harness/demo_data.h) with the clock at
    // kStartMs and its pairings in every status: "photos" idle with a
    // report and open conflicts, "sketches" never synced, "music" syncing
    // (12 of 40, a path), "documents" stopped at the delete guard (14
    // deletes of 30 files), "code" failed, "archive" paused.
    Q_INVOKABLE void loadDemo();

    // --- The clock and appearance (fixture_clock_and_appearance.h) ----------
    double nowMs() const { return clock_.nowMs(); }
    Q_INVOKABLE void setNow(double ms) { clock_.setNow(ms); }
    Q_INVOKABLE void setThemeMode(const QString& mode) { clock_.setThemeMode(mode); }
    Q_INVOKABLE void setLanguage(const QString& language) { clock_.setLanguage(language); }
    Q_INVOKABLE void setSystemDark(bool dark) { clock_.setSystemDark(dark); }
    Q_INVOKABLE void setMotion(bool on) { clock_.setMotion(on); }

    // --- Runs (fixture_runs.h) ------------------------------------------------
    Q_INVOKABLE bool startRun(const QString& pairingId) { return runs_.startRun(pairingId); }
    Q_INVOKABLE bool hasRun(const QString& pairingId) { return runs_.hasRun(pairingId); }
    Q_INVOKABLE bool progressRun(const QString& pairingId, int done, int total,
                                 const QString& path) {
        return runs_.progressRun(pairingId, done, total, path);
    }
    Q_INVOKABLE bool moveBytes(const QString& pairingId, int op, double bytes) {
        return runs_.moveBytes(pairingId, op, bytes);
    }
    Q_INVOKABLE bool finishRun(const QString& pairingId, const QVariantMap& report) {
        return runs_.finishRun(pairingId, report);
    }
    Q_INVOKABLE bool failRun(const QString& pairingId, const QString& message) {
        return runs_.failRun(pairingId, message);
    }
    Q_INVOKABLE bool stopAtDeleteGuard(const QString& pairingId, int deletes, int targetFiles) {
        return runs_.stopAtDeleteGuard(pairingId, deletes, targetFiles);
    }
    Q_INVOKABLE bool setStatus(const QString& pairingId, const QVariantMap& status) {
        return runs_.setStatus(pairingId, status);
    }
    Q_INVOKABLE bool endRunWithPlan(const QString& pairingId, int uploads) {
        return runs_.endRunWithPlan(pairingId, uploads);
    }
    Q_INVOKABLE QVariantList runRequests(const QString& pairingId) const {
        return runs_.runRequests(pairingId);
    }
    Q_INVOKABLE int runnerCalls() const { return runs_.runnerCalls(); }

    // --- The keychain (fixture_keychain.h) ------------------------------------
    Q_INVOKABLE bool keychainHolds(const QString& accountId) const {
        return keychain_.keychainHolds(accountId);
    }
    Q_INVOKABLE QString keychainDigest(const QString& accountId) const {
        return keychain_.keychainDigest(accountId);
    }
    Q_INVOKABLE void setKeychainFails(bool fails) { keychain_.setKeychainFails(fails); }
    Q_INVOKABLE void holdKeychainReads(bool held) { keychain_.holdKeychainReads(held); }
    Q_INVOKABLE bool keychainReadHeld(const QString& accountId) const {
        return keychain_.keychainReadHeld(accountId);
    }

    // --- Records, files and refusals (fixture_storage.h) ----------------------
    Q_INVOKABLE void completeOnboarding() { storage_.completeOnboarding(); }
    Q_INVOKABLE void storeImportedAccount(const QVariantMap& account) {
        storage_.storeImportedAccount(account);
    }
    Q_INVOKABLE void recordAccountOutcome(const QString& accountId, const QString& failure) {
        storage_.recordAccountOutcome(accountId, failure);
    }
    Q_INVOKABLE void addReport(const QString& pairingId, const QVariantMap& report) {
        storage_.addReport(pairingId, report);
    }
    Q_INVOKABLE wendlemark::ConflictRowValue addConflict(const QString& pairingId,
                                                         const QString& relPath,
                                                         const QString& conflictRelPath) {
        return storage_.addConflict(pairingId, relPath, conflictRelPath);
    }
    Q_INVOKABLE QString conflictResolution(double conflictId) {
        return storage_.conflictResolution(conflictId);
    }
    Q_INVOKABLE QVariantMap openConflictCounts() const { return storage_.openConflictCounts(); }
    Q_INVOKABLE QString storedDigest() { return storage_.storedDigest(); }
    Q_INVOKABLE void failAccountInserts(bool on) { storage_.failAccountInserts(on); }
    Q_INVOKABLE void failSettingsWrites(bool on) { storage_.failSettingsWrites(on); }
    Q_INVOKABLE void failNextPairingRemoval() { storage_.failNextPairingRemoval(); }
    Q_INVOKABLE QString writeSetupFile(const QString& name, const QString& text) {
        return storage_.writeSetupFile(name, text);
    }
    Q_INVOKABLE bool setFileReadable(const QString& path, bool readable) {
        return storage_.setFileReadable(path, readable);
    }
    Q_INVOKABLE bool readsEveryFile() const { return storage_.readsEveryFile(); }
    Q_INVOKABLE QString detailFolder() { return storage_.detailFolder(); }
    Q_INVOKABLE void writeDetailFile(const QString& relPath, double size, double modifiedMs) {
        storage_.writeDetailFile(relPath, size, modifiedMs);
    }

    // --- File dialogs (fixture_file_dialogs.h) --------------------------------
    Q_INVOKABLE void answerNextFolder(const QString& path) {
        world_.dialogs().answerNextFolder(path);
    }
    Q_INVOKABLE int foldersAsked() const { return world_.dialogs().foldersAsked(); }
    Q_INVOKABLE QString lastFolderStart() const { return world_.dialogs().lastFolderStart(); }
    Q_INVOKABLE void answerNextFile(const QString& path) { world_.dialogs().answerNextFile(path); }
    Q_INVOKABLE void holdNextFile() { world_.dialogs().holdNextFile(); }
    Q_INVOKABLE bool answerHeldFile(const QString& path) {
        return world_.dialogs().answerHeldFile(path);
    }
    int filesAsked() const { return world_.dialogs().filesAsked(); }
    int filesHeld() const { return world_.dialogs().filesHeld(); }
    QVariantMap lastFileDialog() const { return world_.dialogs().lastFileDialog(); }

    // --- Versions and releases (fixture_updates.h) ----------------------------
    int updateChecks() const { return world_.updates().updateChecks(); }
    Q_INVOKABLE void setVersion(const QString& version) { world_.updates().setVersion(version); }
    Q_INVOKABLE void setRelease(const QString& version) { world_.updates().setRelease(version); }
    Q_INVOKABLE void setUpdateFails(bool fails) { world_.updates().setUpdateFails(fails); }
    Q_INVOKABLE void failPackageInfo(bool fails) { world_.updates().failPackageInfo(fails); }
    Q_INVOKABLE void serveManifest(const QString& version) {
        world_.updates().serveManifest(version);
    }
    Q_INVOKABLE int manifestRequests() const { return world_.updates().manifestRequests(); }

    // --- Root models and pages (fixture_pages.h) ------------------------------
    Q_INVOKABLE wendlemark::RootModel* createRootModel() { return pages_.createRootModel(); }
    Q_INVOKABLE void pushPage(const QUrl& page, const QVariantMap& properties) {
        pages_.pushPage(page, properties);
    }
    int pagesPopped() const { return pages_.pagesPopped(); }

    // --- What a window draws (fixture_frames.h) -------------------------------
    Q_INVOKABLE bool waitForFrame(QQuickItem* item, int timeoutMs = 5000) {
        return fixture_frames::waitForFrame(item, timeoutMs);
    }
    Q_INVOKABLE QString pixel(QQuickItem* item, int x, int y) {
        return fixture_frames::pixel(item, x, y);
    }
    Q_INVOKABLE QStringList readCodes(QQuickItem* item) { return fixture_frames::readCodes(item); }
    Q_INVOKABLE double devicePixelRatio(QQuickItem* item) {
        return fixture_frames::devicePixelRatio(item);
    }

    // --- Values made from maps (fixture_values.h) -----------------------------
    Q_INVOKABLE wendlemark::PairingStatusValue pairingStatus(const QVariantMap& status) const {
        return fixture_values::pairingStatus(status);
    }
    Q_INVOKABLE wendlemark::SyncPlanValue syncPlan(const QVariantMap& plan) const {
        return fixture_values::syncPlan(plan);
    }
    Q_INVOKABLE wendlemark::PairingValue pairing(const QVariantMap& pairing) const {
        return fixture_values::pairing(pairing);
    }
    Q_INVOKABLE wendlemark::AccountValue account(const QVariantMap& account) const {
        return fixture_values::account(account);
    }
    Q_INVOKABLE wendlemark::ScheduleRuntimeValue scheduleRuntime(double nextRunAtMs,
                                                                 bool watching) const {
        return fixture_values::scheduleRuntime(nextRunAtMs, watching);
    }
    Q_INVOKABLE wendlemark::RunHistoryModel* runHistory(const QVariantList& reports) const {
        return fixture_values::runHistory(reports);
    }
    Q_INVOKABLE wendlemark::FilterRuleValue filterRule(const QVariantMap& rule) const {
        return fixture_values::filterRule(rule);
    }
    Q_INVOKABLE QVariantList filterRuleMaps(const wendlemark::FilterRulesModel* rules) const {
        return fixture_values::filterRuleMaps(rules);
    }
    Q_INVOKABLE QVariant conflictRows(const QVariantList& rows) const {
        return fixture_values::conflictRows(rows);
    }

    // --- The process around the screens (fixture_shell.h) ---------------------
    QStringList openedUrls() const { return shell_.openedUrls(); }
    // The handler of https and http addresses (QDesktopServices).
    Q_INVOKABLE void captureUrl(const QUrl& url) { shell_.captureUrl(url); }
    Q_INVOKABLE void setUrlOpenFails(bool fails) { shell_.setUrlOpenFails(fails); }
    Q_INVOKABLE QString clipboardText() const { return shell_.clipboardText(); }
    Q_INVOKABLE QString environment(const QString& name) const { return shell_.environment(name); }
    Q_INVOKABLE int silentPort() { return shell_.silentPort(); }
    Q_INVOKABLE int runningWorkers() const { return shell_.runningWorkers(); }

signals:
    void nowChanged();
    void openedUrlsChanged();
    void updateChecksChanged();
    void pagesPoppedChanged();
    void fileDialogsChanged();

private:
    FixtureWorld world_;
    FixtureClockAndAppearance clock_;
    FixtureRuns runs_;
    FixtureKeychain keychain_;
    FixtureStorage storage_;
    FixturePages pages_;
    FixtureShell shell_;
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
