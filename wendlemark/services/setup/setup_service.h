// Moves a whole setup in and out of the application: exports it to a setup
// file, imports one, and applies a setup document (from a file or a scanned
// setup code) so that it replaces everything the device holds.
//
// Applying holds every run and preview through the admission gate while it
// cancels the schedules, waits for whatever still runs, drops the sync index
// of every pairing concerned, swaps the stored setup in one transaction and
// reloads the state. The hold is released however the apply ends. The
// keychain is never touched: credentials stay under their account ids and
// every imported pairing is stored paused.
//
// Threads. Main thread only; the waits for running syncs never block it
// (runs end in their workers meanwhile). The index clean-up runs on a
// worker of the application state.
//
// Failures. Every operation fails its future with the error as it was
// raised (format, argument, file-system and database errors), so the
// screens can tell them apart. A denied file access is a FileSystemError
// carrying its errno.
#pragma once

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/setup_document.h"

namespace wendlemark {

class AppDatabase;
class SetupFileApi;
class SyncAdmissionGate;
class SyncController;
class SyncCoordinator;

namespace setup_service_messages {
// A FormatError, raised before the file's content is used.
inline constexpr std::string_view kFileTooLarge = "Setup file exceeds 2 MiB";
// A FileSystemError (without errno) for a file that is not UTF-8 text.
inline constexpr std::string_view kNotUtf8 = "Failed to decode data using encoding 'utf-8'";
// A StateError for an import or apply asked for while one is under way.
inline constexpr std::string_view kImportInProgress = "A setup import is already in progress";
// FileSystemError messages of the export.
inline constexpr std::string_view kCannotWrite = "Cannot write file";
}  // namespace setup_service_messages

// What the service works with; each must outlive it.
struct SetupServiceDeps {
    // Where the setup is read from and replaced. Required.
    AppDatabase* database = nullptr;
    // Holds every run and preview while a setup is applied. Required.
    SyncAdmissionGate* gate = nullptr;
    // The schedules, cancelled and waited for before the swap. Required.
    std::function<SyncCoordinator&()> coordinator;
    // The controller of a pairing (made on first use), and dropping it once
    // its pairing is replaced. Required.
    std::function<SyncController&(const std::string& pairingId)> controller;
    std::function<void(const std::string& pairingId)> dropController;
    // Asks for the setup file's path. Required.
    std::function<SetupFileApi&()> files;
    // Drops the sync index rows of the pairings, on a worker. Required.
    std::function<QFuture<void>(std::vector<std::string> pairingIds)> removeIndexRows;
    // Reads again what the replaced setup changed: the cached filter rules,
    // the settings, accounts, pairings, conflicts and activity. Required.
    std::function<void()> reload;
    // Now, in milliseconds since the epoch. Required.
    std::function<std::int64_t()> nowMs;
};

class SetupService {
public:
    // The largest setup file read.
    static constexpr std::int64_t kMaxFileBytes = 2 * 1024 * 1024;

    // throw ArgumentError (a required collaborator missing)
    explicit SetupService(SetupServiceDeps deps);
    SetupService(const SetupService&) = delete;
    SetupService& operator=(const SetupService&) = delete;

    // Asks for a path and writes the current setup there: false when the
    // dialog was cancelled, true once the file is written. The file is
    // replaced whole or not at all.
    QFuture<bool> exportSetup();
    // Asks for a file, reads, parses and applies it: false when the dialog
    // was cancelled, true once applied. Refused at once (StateError) while
    // another import or apply is under way.
    QFuture<bool> importSetup();
    // Replaces the stored setup by the document. An invalid document fails
    // with its validation error before anything changes. Refused at once
    // (StateError) while another import or apply is under way.
    QFuture<void> applySetup(SetupDocument document);

    // An import or apply is under way.
    bool isApplying() const noexcept { return *busy_; }

    // The whole file as UTF-8 text, at most kMaxFileBytes.
    // throw FormatError (kFileTooLarge), FileSystemError (cannot be opened or
    //   read, or not UTF-8)
    static std::string readSetupFile(const std::string& path);
    // Replaces the file at `path` with `text` through a temporary file beside
    // it: an earlier file stays intact when the write fails.
    // throw FileSystemError
    static void writeSetupFile(const std::string& path, const std::string& text);

private:
    class Busy;
    struct ApplyRun;

    QFuture<void> apply(SetupDocument document, std::shared_ptr<Busy> busy);
    void waitForControllers(const std::shared_ptr<ApplyRun>& run);
    void replaceAndReload(ApplyRun& run);

    SetupServiceDeps deps_;
    std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
    // Continuations stop with the service.
    QObject context_;
};

}  // namespace wendlemark
