/*
 * Writes records, refusals and files beneath the application's state and makes the state notice
 * them. Inserted records go to the fixture's database, and the matching part of the state is then
 * reloaded or refreshed. The triggers and the two checks that read the tables back use a
 * connection of their own, opened on the database file for that call. Failures come from triggers
 * kept in the database and from a folder put in place of the sync index, which indexBroken_
 * remembers; reset() lifts both before it replaces the setup.
 */
#include "ui/harness/fixture_storage.h"

#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "data/memory_secrets_backend.h"
#include "data/setup_document.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"
#include "testing/manual_timers.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/harness/demo_data.h"
#include "ui/harness/fixture_world.h"

namespace wendlemark {

FixtureStorage::FixtureStorage(FixtureWorld& world) : world_(world) {}

void FixtureStorage::completeOnboarding() {
    world_.state().settings().completeOnboarding();
}

void FixtureStorage::storeImportedAccount(const QVariantMap& account) {
    // The row goes straight into the database, so the accounts the state holds know of it only
    // after the reload.
    world_.database().insertAccount(state_maps::accountFrom(account));
    world_.state().accounts().reload();
}

void FixtureStorage::recordAccountOutcome(const QString& accountId, const QString& failure) {
    world_.state().accounts().recordOutcome(
        accountId.toStdString(),
        failure.isEmpty() ? std::nullopt : std::optional<std::string>(failure.toStdString()));
}

void FixtureStorage::addReport(const QString& pairingId, const QVariantMap& report) {
    // Numbers arrive as doubles in the map; a missing field reads as 0.
    const auto whole = [&report](const char* field) {
        return static_cast<std::int64_t>(report.value(QString::fromLatin1(field)).toDouble());
    };
    SyncReport run;
    run.pairingId = pairingId.toStdString();
    run.startedAtMs = whole("startedAtMs");
    run.durationMs = whole("durationMs");
    run.filesTransferred = whole("filesTransferred");
    run.filesDeleted = whole("filesDeleted");
    // A missing or unknown status name counts as ok.
    run.status = syncStatusFromName(report.value(QStringLiteral("status")).toString().toStdString())
                     .value_or(SyncStatus::ok);
    world_.database().insertReport(run.pairingId, run);
    world_.state().activityRevision().refresh();
}

ConflictRowValue FixtureStorage::addConflict(const QString& pairingId, const QString& relPath,
                                             const QString& conflictRelPath) {
    const std::string id = pairingId.toStdString();
    AppDatabase& database = world_.database();
    database.insertConflict(id, {relPath.toStdString(), conflictRelPath.toStdString(), "laptop"},
                            world_.timers().nowMs());
    world_.state().conflicts().reload();
    // The row is read back so that the caller gets it as stored. Both paths must match; with
    // duplicates the first one listed is returned, and an empty value when none is found.
    for (const ConflictRow& row : database.listOpenConflicts(id)) {
        if (row.relPath == relPath.toStdString() &&
            row.conflictRelPath == conflictRelPath.toStdString())
            return ConflictRowValue(row);
    }
    return {};
}

QString FixtureStorage::conflictResolution(double conflictId) {
    sqlite::Database raw(world_.databasePath());
    auto st = raw.prepare("SELECT resolution, resolved_at_ms FROM conflicts WHERE id = ?");
    st.bind(1, static_cast<std::int64_t>(conflictId));
    // An unknown id gives the same empty answer as an open conflict. A row holding "keep" and 1200
    // would give "keep@1200".
    if (!st.step() || st.columnText(0).empty())
        return {};
    return QString::fromStdString(st.columnText(0) + "@" + std::to_string(st.columnInt64(1)));
}

QVariantMap FixtureStorage::openConflictCounts() const {
    return state_maps::toMap(world_.state().conflicts().state());
}

QString FixtureStorage::storedDigest() {
    sqlite::Database raw(world_.databasePath());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Rows are taken in rowid order, so the same contents give the same digest on each call.
    for (const char* table : {"accounts", "pairings", "filter_rules", "settings"}) {
        auto st = raw.prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        while (st.step()) {
            // Each column ends with 0x1f and each row with 0x1e, so the boundaries count too: the
            // columns "ab", "c" and "a", "bc" give different digests.
            for (int i = 0; i < st.columnCount(); ++i)
                hash.addData(QByteArray::fromStdString(st.columnText(i) + "\x1f"));
            hash.addData(QByteArrayLiteral("\x1e"));
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool FixtureStorage::storeDemo() {
    try {
        storeDemoData(world_.state(), world_.keychain(), world_.databasePath(),
                      FixtureWorld::kStartMs);
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "The demo data could not be stored:" << e.what();
        return false;
    }
}

void FixtureStorage::failAccountInserts(bool on) {
    // The trigger is part of the database file, not of this connection, so it still refuses the
    // state's own inserts after this connection has closed. IF NOT EXISTS and IF EXISTS let a
    // repeated call pass without an error.
    sqlite::Database raw(world_.databasePath());
    raw.exec(on ? "CREATE TRIGGER IF NOT EXISTS harness_no_accounts BEFORE INSERT ON accounts "
                  "BEGIN SELECT RAISE(ABORT, 'accounts are refused by the harness'); END"
                : "DROP TRIGGER IF EXISTS harness_no_accounts");
}

void FixtureStorage::failSettingsWrites(bool on) {
    sqlite::Database raw(world_.databasePath());
    // A SQLite trigger answers one kind of statement, so inserts and updates each need their own;
    // deletes still pass.
    if (on) {
        raw.exec(
            "CREATE TRIGGER IF NOT EXISTS harness_no_settings_insert BEFORE INSERT ON settings "
            "BEGIN SELECT RAISE(ABORT, 'settings are refused by the harness'); END");
        raw.exec(
            "CREATE TRIGGER IF NOT EXISTS harness_no_settings_update BEFORE UPDATE ON settings "
            "BEGIN SELECT RAISE(ABORT, 'settings are refused by the harness'); END");
    } else {
        raw.exec("DROP TRIGGER IF EXISTS harness_no_settings_insert");
        raw.exec("DROP TRIGGER IF EXISTS harness_no_settings_update");
    }
}

void FixtureStorage::failNextPairingRemoval() {
    // A second call must stop here: it would delete the real index, which now lies aside, and then
    // move the folder into its place.
    if (indexBroken_)
        return;
    const QString index = world_.syncIndexPath();
    // QFile::rename does not overwrite, so a leftover from before has to go first.
    QFile::remove(index + QStringLiteral(".aside"));
    if (QFile::exists(index))
        QFile::rename(index, index + QStringLiteral(".aside"));
    // A folder where the index file belongs: opening it fails.
    indexBroken_ = QDir().mkpath(index);
    if (!indexBroken_)
        qWarning() << "The sync index could not be broken";
}

void FixtureStorage::restoreIndex() {
    if (!indexBroken_)
        return;
    indexBroken_ = false;
    const QString index = world_.syncIndexPath();
    // The folder goes first, with whatever was put in it, because the rename below needs the path
    // free. If there was no index when it was broken, nothing lies aside and the path stays empty.
    QDir(index).removeRecursively();
    if (QFile::exists(index + QStringLiteral(".aside")))
        QFile::rename(index + QStringLiteral(".aside"), index);
}

QString FixtureStorage::writeSetupFile(const QString& name, const QString& text) {
    const QString folder = world_.filePath(QStringLiteral("setup-files"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    // A new file: an earlier one may have lost its permissions.
    QFile::remove(path);
    QFile file(path);
    const QByteArray content = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        qWarning() << "cannot write" << path;
        return {};
    }
    return path;
}

bool FixtureStorage::setFileReadable(const QString& path, bool readable) {
    return QFile::setPermissions(path, readable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                : QFileDevice::Permissions());
}

bool FixtureStorage::readsEveryFile() const {
    // Root passes over permission bits, so a file made unreadable by setFileReadable can still be
    // opened when this is true.
    return ::geteuid() == 0;
}

QString FixtureStorage::detailFolder() {
    const QString folder = world_.filePath(QStringLiteral("detail-files"));
    QDir().mkpath(folder);
    return folder;
}

void FixtureStorage::writeDetailFile(const QString& relPath, double size, double modifiedMs) {
    const QString path = QDir(detailFolder()).filePath(relPath);
    // The relative path may name subfolders: for "a/b.txt" the folder "a" has to exist before the
    // file can be opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Opening for writing only empties an earlier file, so the size is exactly the one asked for.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray(static_cast<int>(size), 'x')) != static_cast<qint64>(size)) {
        qWarning() << "cannot write" << path;
        return;
    }
    file.flush();  // else closing writes the rest and stamps the time anew
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(modifiedMs)),
                     QFileDevice::FileModificationTime);
}

// The order matters: refusals are lifted before the first write, the setup is replaced next, and
// the state reads again only after everything stored has changed.
void FixtureStorage::reset() {
    // The settings row must take the defaults below.
    failSettingsWrites(false);
    failAccountInserts(false);
    restoreIndex();
    AppState& state = world_.state();
    state.database().replaceSetup(SetupDocument{});
    // The credentials go with their accounts; reads held go first, answered.
    world_.keychain().holdReads(false);
    world_.keychain().clear();
    // So do the SSH host keys trusted.
    QFile::remove(world_.filePath(QStringLiteral("known_hosts")));
    state.settings().save(AppSettings{});
    // The setup was replaced in the database itself, so what the state keeps of accounts,
    // pairings, conflicts and filter rules is read again or dropped, and the activity is announced
    // as changed.
    state.accounts().reload();
    state.pairings().reload();
    state.conflicts().reload();
    state.filterRules().invalidateAll();
    state.activityRevision().refresh();
}

}  // namespace wendlemark
