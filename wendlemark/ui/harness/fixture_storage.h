// What the fixture stores and how storing fails: the records written as a
// run, a setup import or the user leaves them, files in the fixture's
// folders, and a database or sync index that refuses writes.
//
// Main thread only.
#pragma once

#include <QString>
#include <QVariantMap>

#include "ui/bridge/detail/conflict_row_value.h"

namespace wendlemark {

class FixtureWorld;

class FixtureStorage {
public:
    explicit FixtureStorage(FixtureWorld& world);

    // --- Records ------------------------------------------------------------
    // Onboarding completed the way a setup import does it.
    void completeOnboarding();
    // Stores the account ({id, label, kind, settings}) without a keychain
    // item and reloads the accounts, as a setup import on a new device
    // leaves one.
    void storeImportedAccount(const QVariantMap& account);
    // What the account last met, as a run or a test tells it: an error
    // text, or none ("") for a success.
    void recordAccountOutcome(const QString& accountId, const QString& failure);
    // Records a finished run of a pairing as the sync controller does (the
    // report's startedAtMs, durationMs, filesTransferred, filesDeleted and
    // status; the rest empty) and announces the new activity.
    void addReport(const QString& pairingId, const QVariantMap& report);
    // An open conflict of the pairing, as a run records one (device
    // "laptop", found now); the counts are read again. The row as the
    // detail page lists it.
    ConflictRowValue addConflict(const QString& pairingId, const QString& relPath,
                                 const QString& conflictRelPath);
    // "resolution@time" of a resolved conflict, "" while it is open.
    QString conflictResolution(double conflictId);
    // Pairing id -> number of open conflicts as the state counts them; no
    // entry at 0.
    QVariantMap openConflictCounts() const;
    // The stored setup as a digest of its tables (accounts, pairings,
    // filters, settings): tells a change apart.
    QString storedDigest();
    // The demo data (ui/harness/demo_data.h), with the clock at the start.
    // False, and a warning, when it could not be stored.
    bool storeDemo();

    // --- Refusals -----------------------------------------------------------
    // While on, the database refuses every new account row (a trigger).
    void failAccountInserts(bool on);
    // While on, the database refuses every write of the settings row (a
    // trigger).
    void failSettingsWrites(bool on);
    // The next removal of a pairing fails (its sync index cannot be opened)
    // and the pairing stays.
    void failNextPairingRemoval();
    // The sync index back where it belongs, after a removal that failed.
    void restoreIndex();

    // --- Files --------------------------------------------------------------
    // Writes `text` (UTF-8) to the file `name` in the fixture's folder of
    // setup files; its path.
    QString writeSetupFile(const QString& name, const QString& text);
    // Takes every permission from a file (or gives read and write back).
    bool setFileReadable(const QString& path, bool readable);
    // Whether the process reads files whatever their permission bits (root).
    bool readsEveryFile() const;
    // A folder of the fixture for a page's local files, and a file of
    // `size` bytes below it, last modified at `modifiedMs`.
    QString detailFolder();
    void writeDetailFile(const QString& relPath, double size, double modifiedMs);

    // Everything stored goes, through the path a setup replacement takes:
    // no accounts, pairings, reports, conflicts, credentials or trusted host
    // keys, default settings, and nothing refused.
    void reset();

private:
    FixtureWorld& world_;
    bool indexBroken_ = false;
};

}  // namespace wendlemark
