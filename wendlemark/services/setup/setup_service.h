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
#include <memory>
#include <string>
#include <string_view>

#include "data/setup_document.h"

namespace wendlemark {

class AppState;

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

class SetupService {
public:
    // The largest setup file read.
    static constexpr std::int64_t kMaxFileBytes = 2 * 1024 * 1024;

    // `state` must outlive the service.
    explicit SetupService(AppState& state);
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

    AppState& state_;
    std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
    // Continuations stop with the service.
    QObject context_;
};

}  // namespace wendlemark
